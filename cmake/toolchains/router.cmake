# The router's own toolchain (GCC + musl + libstdc++) as scripts/test-router unpacks it under
# TQ_ROUTER_ROOT (build/router-<arch>), for TQ_ROUTER_ARCH; the leg's toolchain file in that folder
# sets both and includes this one. Compilers from TQ_ROUTER_ROOT/toolchain, everything else
# from the staging prefix TQ_ROUTER_ROOT/staging/usr, as in an OpenWrt SDK. The target flags come
# from the environment (CFLAGS, CXXFLAGS, LDFLAGS), as the SDK passes them.
if(TQ_ROUTER_ARCH STREQUAL "mipsel")
  set(CMAKE_SYSTEM_PROCESSOR mipsel)
  set(tq_loader ld-musl-mipsel-sf)
elseif(TQ_ROUTER_ARCH STREQUAL "mips")
  set(CMAKE_SYSTEM_PROCESSOR mips)
  set(tq_loader ld-musl-mips-sf)
elseif(TQ_ROUTER_ARCH STREQUAL "aarch64")
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(tq_loader ld-musl-aarch64)
else()
  message(FATAL_ERROR "TQ_ROUTER_ARCH must be mipsel, mips or aarch64")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(TQ_LIBC musl)
set(tq_triple ${TQ_ROUTER_ARCH}-linux-musl)
set(tq_bin ${TQ_ROUTER_ROOT}/toolchain/${tq_triple}/bin)
set(TQ_ROUTER_SYSROOT ${TQ_ROUTER_ROOT}/toolchain/${tq_triple}/${tq_triple})
set(TQ_ROUTER_STAGING ${TQ_ROUTER_ROOT}/staging/usr)
set(CMAKE_C_COMPILER ${tq_bin}/${tq_triple}-gcc)
set(CMAKE_CXX_COMPILER ${tq_bin}/${tq_triple}-g++)
set(CMAKE_AR ${tq_bin}/${tq_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${tq_bin}/${tq_triple}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${tq_bin}/${tq_triple}-strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH ${TQ_ROUTER_SYSROOT} ${TQ_ROUTER_STAGING} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${TQ_ROUTER_STAGING}/lib/pkgconfig:${TQ_ROUTER_STAGING}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# GNU ld follows a shared library's own NEEDED entries at link time; the staged ones live here.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-pie -Wl,-rpath-link,${TQ_ROUTER_STAGING}/lib")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${TQ_ROUTER_STAGING}/lib")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${TQ_ROUTER_STAGING}/lib")

# qemu-user with the sysroot as /: the loader is the sysroot's /lib/<loader>.so.1, and its
# etc/<loader>.path (written by scripts/test-router) names the staging folder.
find_program(TQ_QEMU qemu-${TQ_ROUTER_ARCH} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TQ_QEMU};-L;${TQ_ROUTER_SYSROOT})
