# The control page: its files (page/) and the layout tables written at build
# time by lvlayoutsjson from the panel's own tables, compiled into one Qt
# resource bundle (":/web/...") that the gateway serves.

set(LV_WEB_SRC ${CMAKE_CURRENT_LIST_DIR})
set(LV_WEB_OUT ${CMAKE_CURRENT_BINARY_DIR}/web)
set(LV_WEB_PAGE index.html style.css app.js api.js layout.js csv.js icon.svg)

add_executable(lvlayoutsjson ${LV_WEB_SRC}/layoutsjson.cpp
  ${PROJECT_SOURCE_DIR}/panel/previewlayouts.cpp ${PROJECT_SOURCE_DIR}/protocol/tables.cpp
  ${PROJECT_SOURCE_DIR}/widgets/modegroupbox.h ${PROJECT_SOURCE_DIR}/widgets/modegroupbox.cpp
  ${PROJECT_SOURCE_DIR}/widgets/modegroupbox.ui
  ${PROJECT_SOURCE_DIR}/widgets/styles.h ${PROJECT_SOURCE_DIR}/widgets/styles.cpp)
target_include_directories(lvlayoutsjson PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(lvlayoutsjson PRIVATE Qt::Widgets)
set_target_properties(lvlayoutsjson PROPERTIES AUTOUIC ON)

add_custom_command(
  OUTPUT ${LV_WEB_OUT}/layouts.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LV_WEB_OUT}
  COMMAND lvlayoutsjson ${LV_WEB_OUT}/layouts.json
  DEPENDS lvlayoutsjson
  COMMENT "Writing the control page's layout tables"
  VERBATIM)

# The bundle's list: the page's files from the source tree, the tables from the build tree.
set(LV_WEB_QRC_TEXT "<RCC><qresource prefix=\"/web\">\n")
set(LV_WEB_FILES)
foreach(f ${LV_WEB_PAGE})
  string(APPEND LV_WEB_QRC_TEXT "<file alias=\"${f}\">${LV_WEB_SRC}/page/${f}</file>\n")
  list(APPEND LV_WEB_FILES ${LV_WEB_SRC}/page/${f})
endforeach()
string(APPEND LV_WEB_QRC_TEXT "<file alias=\"layouts.json\">${LV_WEB_OUT}/layouts.json</file>\n")
string(APPEND LV_WEB_QRC_TEXT "</qresource></RCC>\n")
file(GENERATE OUTPUT ${LV_WEB_OUT}/lvweb.qrc CONTENT "${LV_WEB_QRC_TEXT}")

set(LV_WEB_CPP ${LV_WEB_OUT}/qrc_lvweb.cpp)
add_custom_command(
  OUTPUT ${LV_WEB_CPP}
  COMMAND ${LV_QT}::rcc --name lvweb --output ${LV_WEB_CPP} ${LV_WEB_OUT}/lvweb.qrc
  DEPENDS ${LV_WEB_OUT}/lvweb.qrc ${LV_WEB_OUT}/layouts.json ${LV_WEB_FILES}
  COMMENT "Compiling the control page's resource bundle"
  VERBATIM)
set_source_files_properties(${LV_WEB_CPP} PROPERTIES GENERATED ON SKIP_AUTOGEN ON)

target_sources(lvgateway PRIVATE
  ${LV_WEB_SRC}/loginsessions.h
  ${LV_WEB_SRC}/loginsessions.cpp
  ${LV_WEB_SRC}/webfiles.h
  ${LV_WEB_SRC}/webfiles.cpp
  ${LV_WEB_CPP})
