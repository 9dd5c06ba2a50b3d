target_sources(lvpanel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/appcontext.h
  ${CMAKE_CURRENT_LIST_DIR}/appcontext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lvx_widget.h
  ${CMAKE_CURRENT_LIST_DIR}/lvx_widget.ui
  ${CMAKE_CURRENT_LIST_DIR}/lvx_widget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combofill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicebar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layoutmodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_sources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_umd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_colors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statusapply.cpp
)
