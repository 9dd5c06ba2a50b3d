target_sources(lvpanel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/setwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/setwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setwidget.ui
)
