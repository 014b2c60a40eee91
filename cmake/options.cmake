# Every option and cache setting of the build, in one place; the README's options table is checked
# against this file (tools/docs/options_table.py). Read right after project(): later files only use them.

# What is built, and how strictly.
option(TQ_WERROR "Treat warnings as errors" ON)
option(TQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TQ_BUILD_TESTS "Build the test suite" ON)
option(TQ_BUILD_BENCH "Build the benchmarks (needs Google Benchmark)" ON)
option(TQ_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(TQ_MAN_PAGES "Generate and install the section-3 manual pages (needs python3)" ON)
set(TQ_BENCH_LIBCRYPTO "" CACHE STRING "LABEL=PREFIX;...: the digest benchmark against these static libcrypto builds")

# The firmware package's choices.
option(TQ_SYSTEM_TQUCI "Link the firmware's own configuration-store client instead of ours" OFF)
option(TQ_STATIC_LIBSTDCXX "Link the C++ and GCC runtimes into the library and tqutil (no libstdc++.so.6 needed)" OFF)
option(TQ_PACKAGE_BUILD "Firmware package build: refuse the placeholder service addresses" OFF)

# Libraries loaded on first use: ON by default, but OFF where one of them is found static (a static
# library can only be linked). cmake/libraries.cmake decides a defaulted one, and refuses ON then.
foreach(option IN ITEMS TQ_BUS_DLOPEN TQ_CURL_DLOPEN)
  if(NOT DEFINED CACHE{${option}})
    set(tq_${option}_defaulted ON)
  endif()
endforeach()
option(TQ_BUS_DLOPEN "Load libubus and libblobmsg_json on the first bus call instead of linking them" ON)
option(TQ_CURL_DLOPEN "Load libcurl.so.4 on the first download instead of linking it" ON)

# OpenWrt's libubox, ubus and uci are built at configure time (cmake/openwrt.cmake): once for this
# machine, whose ubusd, ubus and uci are the tests' peers in every build, and, when cross-compiling,
# once more for the target. Where they are provided already (an OpenWrt SDK's staging folder),
# TQ_OPENWRT_BUILD=OFF leaves them to CMAKE_PREFIX_PATH; a test build in an SDK's flow still needs
# the tests' peers for this machine.
option(TQ_OPENWRT_BUILD "Build OpenWrt's libubox, ubus and uci from ../shared/third-party at configure" ON)
option(TQ_OPENWRT_NATIVE_BUILD "Build this machine's copy (the tests' ubusd, ubus and uci) at configure" ${TQ_OPENWRT_BUILD})
set(tq_openwrt_native_default "${PROJECT_SOURCE_DIR}/build/third-party")
if(CMAKE_CROSSCOMPILING)
  set(tq_openwrt_default "${PROJECT_SOURCE_DIR}/build/third-party-${CMAKE_SYSTEM_PROCESSOR}")
else()
  set(tq_openwrt_default "${tq_openwrt_native_default}")
endif()
set(TQ_OPENWRT_NATIVE_PREFIX "${tq_openwrt_native_default}" CACHE PATH
  "OpenWrt's libraries and tools built for this machine (the tests' ubusd, ubus and uci)")
set(TQ_OPENWRT_PREFIX "${tq_openwrt_default}" CACHE PATH
  "OpenWrt's libraries built for the target; a folder other than the native one is built with this build's compilers")
set(TQ_OPENWRT_ARGS "" CACHE STRING "Further -DVAR=VALUE arguments for building the target's OpenWrt libraries")
# Relative folders are the source tree's, as the script takes them.
foreach(var IN ITEMS TQ_OPENWRT_NATIVE_PREFIX TQ_OPENWRT_PREFIX)
  get_filename_component(${var} "${${var}}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
endforeach()

# OpenWrt's programs run on this machine, also in a cross build (the bus protocol on a Unix socket
# is the same for every CPU). One ubusd serves both: the one `bus serve` starts, which a package
# sets to the router's /sbin/ubusd, and the bus of the bus tests.
set(TQUTIL_UBUSD "${TQ_OPENWRT_NATIVE_PREFIX}/sbin/ubusd" CACHE FILEPATH
  "ubusd that bus serve starts (PATH when absent) and the bus tests run")
set(TQ_UCI_CLI "${TQ_OPENWRT_NATIVE_PREFIX}/bin/uci" CACHE FILEPATH "OpenWrt's uci, which the tests compare with")
set(TQ_UBUS_CLI "${TQ_OPENWRT_NATIVE_PREFIX}/bin/ubus" CACHE FILEPATH "OpenWrt's ubus client, which the tests compare with")

# The maker's services. Test builds point them at loopback ports.
set(TQ_FIRMWARE_SERVER "https://firmware.tq-utils.example" CACHE STRING "Origin of the default firmware download addresses")
if(NOT TQ_FIRMWARE_SERVER MATCHES "^https?://[A-Za-z0-9.:-]+$")
  message(FATAL_ERROR "TQ_FIRMWARE_SERVER must be scheme://host[:port] without a path: '${TQ_FIRMWARE_SERVER}'")
endif()
# Asked in this order: the maker's own first, then three public ones; host[:port][/path] without a scheme.
set(TQ_ECHO_ENDPOINTS "ip.tq-utils.example/ip;api.ipify.org;icanhazip.com;ifconfig.me/ip"
    CACHE STRING "Public-address echo services asked by get_public_ip, in order (four entries)")
list(LENGTH TQ_ECHO_ENDPOINTS tq_echo_count)
if(NOT tq_echo_count EQUAL 4)
  message(FATAL_ERROR "TQ_ECHO_ENDPOINTS needs four entries, has ${tq_echo_count}")
endif()
foreach(endpoint IN LISTS TQ_ECHO_ENDPOINTS)
  if(NOT endpoint MATCHES "^[A-Za-z0-9._~:/-]+$")
    message(FATAL_ERROR "TQ_ECHO_ENDPOINTS entry '${endpoint}' is not host[:port][/path]")
  endif()
endforeach()
