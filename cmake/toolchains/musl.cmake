# Programs for musl's own libc.so, compiled by zig's clang through the wrappers scripts/test-musl
# writes into TQ_MUSL_ROOT/bin (it also writes the toolchain file that sets TQ_MUSL_ROOT and
# TQ_MUSL_ARCH and includes this one). Dependencies built alike: TQ_MUSL_ROOT/prefix (GoogleTest,
# jansson, json-c, OpenSSL, libcurl) and TQ_MUSL_ROOT/openwrt (libubox, ubus, uci).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TQ_MUSL_ARCH})
set(TQ_LIBC musl)
set(TQ_CXX_RUNTIME "LLVM libc++ linked in")
set(CMAKE_C_COMPILER ${TQ_MUSL_ROOT}/bin/cc)
set(CMAKE_CXX_COMPILER ${TQ_MUSL_ROOT}/bin/c++)
set(CMAKE_AR ${TQ_MUSL_ROOT}/bin/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TQ_MUSL_ROOT}/bin/ranlib CACHE FILEPATH "")
# zig has no strip of its own; binutils reads both CPUs' files.
if(TQ_MUSL_ARCH STREQUAL "mips")
  set(CMAKE_STRIP mips-linux-gnu-strip CACHE FILEPATH "")
else()
  set(CMAKE_STRIP strip CACHE FILEPATH "")
endif()

set(CMAKE_FIND_ROOT_PATH ${TQ_MUSL_ROOT}/musl ${TQ_MUSL_ROOT}/prefix ${TQ_MUSL_ROOT}/openwrt ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${TQ_MUSL_ROOT}/prefix/lib/pkgconfig:${TQ_MUSL_ROOT}/openwrt/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The programs name musl's libc.so as their loader by its path, so the emulator needs no root.
if(TQ_MUSL_ARCH STREQUAL "mips")
  find_program(TQ_QEMU_MIPS qemu-mips REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TQ_QEMU_MIPS})
endif()
