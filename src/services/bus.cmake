# Bus calls: the firmware's libubus, libubox and libblobmsg_json when found, else our host transport.
set(TQ_WITH_UBUS AUTO CACHE STRING "Bus calls over libubus: AUTO (when found), ON (required) or OFF")
set_property(CACHE TQ_WITH_UBUS PROPERTY STRINGS AUTO ON OFF)

set(TQ_HAVE_UBUS OFF CACHE INTERNAL "bus calls use libubus")
if(NOT TQ_WITH_UBUS STREQUAL "OFF")
  find_path(UBUS_INCLUDE_DIR libubus.h)
  find_path(BLOBMSG_JSON_INCLUDE_DIR libubox/blobmsg_json.h)
  find_library(UBUS_LIBRARY ubus)
  find_library(UBOX_LIBRARY ubox)
  find_library(BLOBMSG_JSON_LIBRARY blobmsg_json)
  if(UBUS_INCLUDE_DIR AND BLOBMSG_JSON_INCLUDE_DIR AND UBUS_LIBRARY AND UBOX_LIBRARY AND BLOBMSG_JSON_LIBRARY)
    set(TQ_HAVE_UBUS ON CACHE INTERNAL "bus calls use libubus")
    # The libubox headers are not written for our warning level.
    target_include_directories(tq-utils SYSTEM PRIVATE ${UBUS_INCLUDE_DIR} ${BLOBMSG_JSON_INCLUDE_DIR})
    # No json-c here: blobmsg_json.h only declares its struct, libblobmsg_json brings json-c itself,
    # and json-c's names (json_object_get, ...) would shadow jansson's in our own code.
    target_link_libraries(tq-utils PRIVATE ${UBUS_LIBRARY} ${BLOBMSG_JSON_LIBRARY} ${UBOX_LIBRARY})
    target_compile_definitions(tq-utils PRIVATE TQ_HAVE_UBUS=1)
  elseif(TQ_WITH_UBUS STREQUAL "ON")
    message(FATAL_ERROR "TQ_WITH_UBUS=ON but libubus, libubox or libblobmsg_json was not found")
  endif()
endif()
message(STATUS "Bus calls: ${TQ_WITH_UBUS} -> libubus ${TQ_HAVE_UBUS}")

