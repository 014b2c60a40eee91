# Every library the build links or loads, found once here and used everywhere through one imported
# target each (openwrt::ubus, openwrt::ubox, openwrt::blobmsg_json, openwrt::uci, PkgConfig::JANSSON,
# CURL::libcurl, OpenSSL::*, Threads::Threads); code that only compiles against a library's headers
# takes the include folder found here.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Python3 COMPONENTS Interpreter)

# OpenWrt's libubus, libubox and libblobmsg_json, which the library, tqutil, the tests' bus objects
# and the benchmarks link, under CMAKE_PREFIX_PATH (cmake/openwrt.cmake put the target's prefix
# first). OpenWrt installs no pkg-config or CMake files for them.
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
# No dependencies between them: each user names the three in its own order, as the loader sees it.
add_library(openwrt::ubus UNKNOWN IMPORTED)
set_target_properties(openwrt::ubus PROPERTIES IMPORTED_LOCATION ${UBUS_LIBRARY}
                                               INTERFACE_INCLUDE_DIRECTORIES ${UBUS_INCLUDE_DIR})
add_library(openwrt::ubox UNKNOWN IMPORTED)
set_target_properties(openwrt::ubox PROPERTIES IMPORTED_LOCATION ${UBOX_LIBRARY}
                                               INTERFACE_INCLUDE_DIRECTORIES ${BLOBMSG_JSON_INCLUDE_DIR})
add_library(openwrt::blobmsg_json UNKNOWN IMPORTED)
set_target_properties(openwrt::blobmsg_json PROPERTIES IMPORTED_LOCATION ${BLOBMSG_JSON_LIBRARY}
                                                       INTERFACE_INCLUDE_DIRECTORIES ${BLOBMSG_JSON_INCLUDE_DIR})

# Their folders, for tests that run the installed library.
set(tq_dirs)
foreach(lib IN ITEMS UBUS_LIBRARY UBOX_LIBRARY BLOBMSG_JSON_LIBRARY)
  get_filename_component(dir ${${lib}} DIRECTORY)
  list(APPEND tq_dirs ${dir})
endforeach()
list(REMOVE_DUPLICATES tq_dirs)
set(TQ_FIRMWARE_LIBRARY_DIRS ${tq_dirs})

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

# libuci, the oracle of the configuration reader's fuzzers, benchmarks and footprint (the library
# never links it), where scripts/build-third-party built it. A cross build finds the target's.
find_path(UCI_INCLUDE_DIR uci.h HINTS ${TQ_OPENWRT_PREFIX}/include)
find_library(UCI_LIBRARY uci HINTS ${TQ_OPENWRT_PREFIX}/lib)
if(UCI_INCLUDE_DIR AND UCI_LIBRARY)
  add_library(openwrt::uci UNKNOWN IMPORTED)
  set_target_properties(openwrt::uci PROPERTIES IMPORTED_LOCATION ${UCI_LIBRARY}
                                                INTERFACE_INCLUDE_DIRECTORIES ${UCI_INCLUDE_DIR})
endif()

# jansson: loaded by the library on the first screening where it is shared, linked by tqutil, the
# tests and the fuzzers.
pkg_check_modules(JANSSON REQUIRED IMPORTED_TARGET jansson)
list(GET JANSSON_LINK_LIBRARIES 0 TQ_JANSSON_LIBRARY)

find_package(CURL REQUIRED)
# The tests' HTTPS responders; the digest benchmark compares with libcrypto where it is found.
if(TQ_BUILD_TESTS)
  find_package(OpenSSL REQUIRED)
elseif(TQ_BUILD_BENCH)
  find_package(OpenSSL QUIET COMPONENTS Crypto)
endif()

# A library loaded on first use must be shared: the option, left at its default, turns OFF where
# one of `libraries` is static, and set ON then it stops the configure.
function(tq_first_use option)
  set(static)
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "\\.a$")
      list(APPEND static ${lib})
    endif()
  endforeach()
  if(static AND tq_${option}_defaulted)
    set_property(CACHE ${option} PROPERTY VALUE OFF)
  elseif(static AND ${option})
    message(FATAL_ERROR "${option} needs shared libraries, found ${ARGN}")
  endif()
endfunction()
tq_first_use(TQ_BUS_DLOPEN ${UBUS_LIBRARY} ${BLOBMSG_JSON_LIBRARY} ${UBOX_LIBRARY})
get_target_property(tq_curl_location CURL::libcurl LOCATION)
tq_first_use(TQ_CURL_DLOPEN ${tq_curl_location})
