# Bus calls go through OpenWrt's libubus in every build (cmake/openwrt_libraries.cmake found it).
# The libubox headers are not written for our warning level.
target_include_directories(tq-utils SYSTEM PRIVATE ${UBUS_INCLUDE_DIR} ${BLOBMSG_JSON_INCLUDE_DIR})
# No json-c here: blobmsg_json.h only declares its struct, libblobmsg_json brings json-c itself,
# and json-c's names (json_object_get, ...) would shadow jansson's in our own code.
target_link_libraries(tq-utils PRIVATE ${UBUS_LIBRARY} ${BLOBMSG_JSON_LIBRARY} ${UBOX_LIBRARY})
