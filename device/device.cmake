# The device model and everything the programs share about one device: the
# model of its state, the frame pacer, the connection that reconciles what
# was asked with what the device reports, the controller's command words and
# the status document. No widgets.
target_sources(lvdevice PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/devicemodel.h
  ${CMAKE_CURRENT_LIST_DIR}/devicemodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framequeue.h
  ${CMAKE_CURRENT_LIST_DIR}/framequeue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framepacer.h
  ${CMAKE_CURRENT_LIST_DIR}/framepacer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deviceconnection.h
  ${CMAKE_CURRENT_LIST_DIR}/deviceconnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readback.h
  ${CMAKE_CURRENT_LIST_DIR}/readback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serialline.h
  ${CMAKE_CURRENT_LIST_DIR}/serialline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commands.h
  ${CMAKE_CURRENT_LIST_DIR}/commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/programoptions.h
  ${CMAKE_CURRENT_LIST_DIR}/programoptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/salvo.h
  ${CMAKE_CURRENT_LIST_DIR}/salvo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statusjson.h
  ${CMAKE_CURRENT_LIST_DIR}/statusjson.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text.h
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp
)
