# Resource bundle of the panel: the style pictures and the mode-button bitmaps drawn
# by lvartgen at build time, and the translation catalogues compiled by lrelease.
# Everything generated lands in ${LV_RES_OUT} (build tree); nothing is committed.
# ${LV_RES_OUT}/pictures_sheet.png shows all pictures on one sheet.

set(LV_RES_SRC ${CMAKE_CURRENT_LIST_DIR})
set(LV_RES_OUT ${CMAKE_BINARY_DIR}/resources)

# Artwork generator: draws the pictures with QPainter on QImage (no platform
# plugin). The mode buttons' pictures follow the preview's own tables.
add_executable(lvartgen ${LV_RES_SRC}/artgen/artgen.cpp
  ${PROJECT_SOURCE_DIR}/panel/previewlayouts.cpp ${PROJECT_SOURCE_DIR}/protocol/tables.cpp)
target_include_directories(lvartgen PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(lvartgen PRIVATE Qt::Gui)

# Translation catalogues.
set(LV_RES_QM)
foreach(lang Chinese English)
  set(ts ${LV_RES_SRC}/translate/lang_${lang}.ts)
  set(qm ${LV_RES_OUT}/images/translate/lang_${lang}.qm)
  add_custom_command(
    OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LV_RES_OUT}/images/translate
    COMMAND ${LV_QT}::lrelease -silent ${ts} -qm ${qm}
    DEPENDS ${ts}
    COMMENT "Compiling lang_${lang}.qm"
    VERBATIM)
  list(APPEND LV_RES_QM ${qm})
endforeach()

# The generator writes the pictures and the .qrc that lists them together with the
# catalogues (paths relative to ${LV_RES_OUT}, so the bundle paths are ":/images/...").
set(LV_RES_QRC ${LV_RES_OUT}/lvresources.qrc)
add_custom_command(
  OUTPUT ${LV_RES_QRC}
  BYPRODUCTS ${LV_RES_OUT}/pictures_sheet.png
  COMMAND lvartgen ${LV_RES_OUT}
          images/translate/lang_Chinese.qm images/translate/lang_English.qm
  DEPENDS lvartgen
  COMMENT "Drawing the panel's pictures"
  VERBATIM)

set(LV_RES_CPP ${LV_RES_OUT}/qrc_lvresources.cpp)
add_custom_command(
  OUTPUT ${LV_RES_CPP}
  COMMAND ${LV_QT}::rcc --name lvresources --output ${LV_RES_CPP} ${LV_RES_QRC}
  DEPENDS ${LV_RES_QRC} ${LV_RES_QM}
  COMMENT "Compiling the resource bundle"
  VERBATIM)
set_source_files_properties(${LV_RES_CPP} PROPERTIES GENERATED ON SKIP_AUTOGEN ON)

target_sources(lvpanel PRIVATE
  ${LV_RES_SRC}/resources.h
  ${LV_RES_SRC}/resources.cpp
  ${LV_RES_CPP}
)
