# Bus calls go through OpenWrt's libubus in every build (cmake/libraries.cmake found it).
# The libubox headers are not written for our warning level.
target_include_directories(tq-utils SYSTEM PRIVATE ${UBUS_INCLUDE_DIR} ${BLOBMSG_JSON_INCLUDE_DIR})
# By default libubus and libblobmsg_json are loaded on the first bus call (bus/ubus_calls.h), so a
# program that never calls the bus neither maps nor links them, libubox and json-c at start. Static
# ones (a cross leg may build them) can only be linked.
if(TQ_BUS_DLOPEN)
  tq_soname(tq_ubus_soname ${UBUS_LIBRARY})
  tq_soname(tq_blobmsg_json_soname ${BLOBMSG_JSON_LIBRARY})
  target_link_libraries(tq-utils PRIVATE ${CMAKE_DL_LIBS})
  target_compile_definitions(tq-utils PUBLIC TQ_BUS_DLOPEN=1 TQ_UBUS_SONAME="${tq_ubus_soname}"
                                             TQ_BLOBMSG_JSON_SONAME="${tq_blobmsg_json_soname}")
  # In the build tree the loader finds them where they were found here, as when linked: glibc
  # looks in the library's own run path, musl in the program's.
  set_property(TARGET tq-utils-shared APPEND PROPERTY BUILD_RPATH ${TQ_FIRMWARE_LIBRARY_DIRS})
  target_link_directories(tq-utils INTERFACE $<BUILD_INTERFACE:${TQ_FIRMWARE_LIBRARY_DIRS}>)
  target_link_directories(tq-utils-shared INTERFACE $<BUILD_INTERFACE:${TQ_FIRMWARE_LIBRARY_DIRS}>)
  # A sanitizer's dlopen makes its own runtime the caller, whose run path is empty; the old-style
  # RPATH of the program is searched for any caller.
  if(TQ_SANITIZE OR TQ_FUZZ)
    target_link_options(tq-utils INTERFACE $<BUILD_INTERFACE:-Wl,--disable-new-dtags>)
    target_link_options(tq-utils-shared INTERFACE $<BUILD_INTERFACE:-Wl,--disable-new-dtags>)
  endif()
  message(STATUS "libubus, libblobmsg_json: loaded on the first bus call (${tq_ubus_soname}, ${tq_blobmsg_json_soname})")
else()
  # No json-c here: blobmsg_json.h only declares its struct, libblobmsg_json brings json-c itself,
  # and json-c's names (json_object_get, ...) would shadow jansson's in our own code.
  target_link_libraries(tq-utils PRIVATE openwrt::ubus openwrt::blobmsg_json openwrt::ubox)
  target_compile_definitions(tq-utils PUBLIC TQ_BUS_DLOPEN=0)
  message(STATUS "libubus, libblobmsg_json: linked")
endif()
