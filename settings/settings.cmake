target_sources(lvpanel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/setwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/setwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setwidget.ui
  ${CMAKE_CURRENT_LIST_DIR}/ipv4fieldvalidator.h
  ${CMAKE_CURRENT_LIST_DIR}/ipv4fieldvalidator.cpp
)
