# 32-bit MIPS, big-endian (signed char, 32-bit long and size_t). Debian has no packages for it, so
# GoogleTest, jansson, OpenSSL and libcurl are built from source into TQ_CROSS_PREFIX by
# scripts/test-cross.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_C_COMPILER mips-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mips-linux-gnu-g++)

set(TQ_MIPS_SYSROOT /usr/mips-linux-gnu)
if(NOT TQ_CROSS_PREFIX)
  set(TQ_CROSS_PREFIX "$ENV{TQ_CROSS_PREFIX}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TQ_CROSS_PREFIX)
# Prefixes handed to a build (an installed libtq-utils, say) hold mips code too.
set(CMAKE_FIND_ROOT_PATH ${TQ_MIPS_SYSROOT} ${TQ_CROSS_PREFIX} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${TQ_CROSS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# mips32 has no 64-bit atomic instructions: OpenSSL's 64-bit atomics go through libatomic.
set(CMAKE_C_STANDARD_LIBRARIES_INIT "-latomic")
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-latomic")

# The loader and libc are the cross toolchain's, not the host's.
find_program(TQ_QEMU_MIPS qemu-mips REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TQ_QEMU_MIPS};-L;${TQ_MIPS_SYSROOT})
