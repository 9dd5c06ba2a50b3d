target_sources(lvlink PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/datagrams.h
  ${CMAKE_CURRENT_LIST_DIR}/datagrams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/endpoints.h
  ${CMAKE_CURRENT_LIST_DIR}/frame.h
  ${CMAKE_CURRENT_LIST_DIR}/frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framereader.h
  ${CMAKE_CURRENT_LIST_DIR}/framereader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/senderreaders.h
  ${CMAKE_CURRENT_LIST_DIR}/senderreaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deviceentry.h
  ${CMAKE_CURRENT_LIST_DIR}/deviceentry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fourscren.h
  ${CMAKE_CURRENT_LIST_DIR}/fourscren.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ipv4.h
  ${CMAKE_CURRENT_LIST_DIR}/ipv4.cpp
)
