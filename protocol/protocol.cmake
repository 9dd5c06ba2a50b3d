target_sources(lvlink PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tables.h
  ${CMAKE_CURRENT_LIST_DIR}/tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frames.h
  ${CMAKE_CURRENT_LIST_DIR}/frames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/colorkinds.h
  ${CMAKE_CURRENT_LIST_DIR}/colorkinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commandtable.h
  ${CMAKE_CURRENT_LIST_DIR}/commandtable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statuspayload.h
  ${CMAKE_CURRENT_LIST_DIR}/statuspayload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lvx4420workdata.h
  ${CMAKE_CURRENT_LIST_DIR}/lvx4420workdata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linkmonitor.h
  ${CMAKE_CURRENT_LIST_DIR}/linkmonitor.cpp
)
