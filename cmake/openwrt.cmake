# OpenWrt's libubox, ubus and uci are built at configure time (scripts/build-third-party), so no
# build can miss them: once for this machine, whose ubusd, ubus and uci are the tests' peers in every
# build, and, when cross-compiling, once more with the target's toolchain for the library to link.
# The target prefix goes on CMAKE_PREFIX_PATH (cmake/options.cmake says which builds happen).
function(tq_build_openwrt prefix)
  set(script "${PROJECT_SOURCE_DIR}/scripts/build-third-party")
  set(run ${CMAKE_COMMAND} -E env)
  if(prefix STREQUAL TQ_OPENWRT_NATIVE_PREFIX)
    # A cross toolchain file exports the target's pkg-config search to child processes, and an
    # SDK's compilers and target flags come in the environment.
    list(APPEND run --unset=PKG_CONFIG_LIBDIR --unset=PKG_CONFIG_PATH --unset=PKG_CONFIG_SYSROOT_DIR
         --unset=CC --unset=CXX --unset=CPP --unset=CFLAGS --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS)
  endif()
  execute_process(
    COMMAND ${run} sh "${script}" "${prefix}" ${ARGN}
    RESULT_VARIABLE status
    OUTPUT_QUIET
    ERROR_VARIABLE errors
    ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    # Indented, so CMake prints the script's words as they are: one line for missing sources.
    message(FATAL_ERROR " ${errors}")
  endif()
  file(GLOB tarballs "${PROJECT_SOURCE_DIR}/../shared/third-party/*.tar.gz")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${script}" "${prefix}/.built" ${tarballs})
  message(STATUS "OpenWrt's libraries: ${prefix}")
endfunction()

if(TQ_OPENWRT_NATIVE_BUILD)
  tq_build_openwrt("${TQ_OPENWRT_NATIVE_PREFIX}")
endif()
if(NOT TQ_OPENWRT_BUILD)
  return()
endif()
if(NOT TQ_OPENWRT_PREFIX STREQUAL TQ_OPENWRT_NATIVE_PREFIX)
  set(tq_openwrt_target_args -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
  if(CMAKE_TOOLCHAIN_FILE)
    list(APPEND tq_openwrt_target_args "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}")
  endif()
  tq_build_openwrt("${TQ_OPENWRT_PREFIX}" ${tq_openwrt_target_args} ${TQ_OPENWRT_ARGS})
  if(CMAKE_FIND_ROOT_PATH)
    list(APPEND CMAKE_FIND_ROOT_PATH "${TQ_OPENWRT_PREFIX}")
  endif()
endif()
list(PREPEND CMAKE_PREFIX_PATH "${TQ_OPENWRT_PREFIX}")
