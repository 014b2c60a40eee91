# Bus calls: the firmware's libubus, libubox and libblobmsg_json in every build. OpenWrt installs no
# pkg-config or CMake files for them: found under CMAKE_PREFIX_PATH.
find_path(UBUS_INCLUDE_DIR libubus.h)
find_path(BLOBMSG_JSON_INCLUDE_DIR libubox/blobmsg_json.h)
find_library(UBUS_LIBRARY ubus)
find_library(UBOX_LIBRARY ubox)
find_library(BLOBMSG_JSON_LIBRARY blobmsg_json)
if(NOT (UBUS_INCLUDE_DIR AND BLOBMSG_JSON_INCLUDE_DIR AND UBUS_LIBRARY AND UBOX_LIBRARY AND BLOBMSG_JSON_LIBRARY))
  message(FATAL_ERROR "OpenWrt's libubus, libubox and libblobmsg_json are needed: run scripts/build-third-party "
                      "(sources pinned in ../shared/third-party/README.md, from OpenWrt's git) and put its prefix "
                      "on CMAKE_PREFIX_PATH")
endif()
# The libubox headers are not written for our warning level.
target_include_directories(tq-utils SYSTEM PRIVATE ${UBUS_INCLUDE_DIR} ${BLOBMSG_JSON_INCLUDE_DIR})
# No json-c here: blobmsg_json.h only declares its struct, libblobmsg_json brings json-c itself,
# and json-c's names (json_object_get, ...) would shadow jansson's in our own code.
target_link_libraries(tq-utils PRIVATE ${UBUS_LIBRARY} ${BLOBMSG_JSON_LIBRARY} ${UBOX_LIBRARY})
