target_sources(lvpanel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/modegroupbox.h
  ${CMAKE_CURRENT_LIST_DIR}/modegroupbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modegroupbox.ui
  ${CMAKE_CURRENT_LIST_DIR}/lcdclock.h
  ${CMAKE_CURRENT_LIST_DIR}/mytimedate.h
  ${CMAKE_CURRENT_LIST_DIR}/mytimedate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mytimedate.ui
  ${CMAKE_CURRENT_LIST_DIR}/myhtimedate.h
  ${CMAKE_CURRENT_LIST_DIR}/myhtimedate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/myhtimedate.ui
  ${CMAKE_CURRENT_LIST_DIR}/mytimewidget.h
  ${CMAKE_CURRENT_LIST_DIR}/mytimewidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/top.h
  ${CMAKE_CURRENT_LIST_DIR}/top.cpp
  ${CMAKE_CURRENT_LIST_DIR}/styles.h
  ${CMAKE_CURRENT_LIST_DIR}/styles.cpp
)
