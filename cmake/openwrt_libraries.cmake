# OpenWrt's libubus, libubox and libblobmsg_json, which the library, tqutil, the tests' bus objects
# and the benchmarks link: found once here, under CMAKE_PREFIX_PATH (cmake/openwrt.cmake put the
# target's prefix first). OpenWrt installs no pkg-config or CMake files for them.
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

# Their folders, for tests that run the installed library.
set(tq_dirs)
foreach(lib IN ITEMS UBUS_LIBRARY UBOX_LIBRARY BLOBMSG_JSON_LIBRARY)
  get_filename_component(dir ${${lib}} DIRECTORY)
  list(APPEND tq_dirs ${dir})
endforeach()
list(REMOVE_DUPLICATES tq_dirs)
set(TQ_FIRMWARE_LIBRARY_DIRS ${tq_dirs} CACHE INTERNAL "folders of the OpenWrt libraries linked")
