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

# Where configure built them, the installed tree carries them beside the library, which finds them
# through $ORIGIN: the tree then links and runs with nothing of the build folder. Otherwise they are
# the system's (an SDK's staging folder, the router's /usr/lib) and stay there.
if(TQ_OPENWRT_BUILD)
  set(tq_openwrt_installed)
  foreach(lib IN ITEMS UBUS_LIBRARY UBOX_LIBRARY BLOBMSG_JSON_LIBRARY)
    get_filename_component(name ${${lib}} NAME)
    install(FILES ${${lib}} DESTINATION ${CMAKE_INSTALL_LIBDIR})
    list(APPEND tq_openwrt_installed ${name})
  endforeach()
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(tq_libdir "${CMAKE_INSTALL_LIBDIR}")
  else()
    set(tq_libdir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
  endif()
  # scripts/build-third-party gave them their prefix as run path.
  install(CODE "
    foreach(name IN ITEMS ${tq_openwrt_installed})
      file(RPATH_CHANGE FILE \"\$ENV{DESTDIR}${tq_libdir}/\${name}\"
           OLD_RPATH \"${TQ_OPENWRT_PREFIX}/lib\" NEW_RPATH \"\$ORIGIN\")
    endforeach()")
endif()
