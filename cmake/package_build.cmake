# A firmware package must name the maker's real services: the .example defaults only serve
# workstation builds and tests, and a device shipped with them could never upgrade.
if(NOT TQ_PACKAGE_BUILD)
  return()
endif()
foreach(setting IN ITEMS TQ_FIRMWARE_SERVER TQ_ECHO_ENDPOINTS)
  if(NOT DEFINED ${setting} OR "${${setting}}" STREQUAL "")
    message(FATAL_ERROR "${setting} is not set: a package build (TQ_PACKAGE_BUILD) needs it")
  endif()
  if("${${setting}}" MATCHES "\\.example([:/;]|$)")
    message(FATAL_ERROR "${setting} names a placeholder (.example) host: '${${setting}}'")
  endif()
endforeach()
# Flash is what a router has least of: the package is built for size, as the firmware's own
# packages are. Only the build type's optimisation level changes.
foreach(lang IN ITEMS C CXX)
  foreach(config IN ITEMS RELEASE RELWITHDEBINFO)
    string(REGEX REPLACE "(^| )-O[0-9]( |$)" "\\1-Os\\2" CMAKE_${lang}_FLAGS_${config} "${CMAKE_${lang}_FLAGS_${config}}")
  endforeach()
endforeach()
# Relative relocations packed into a bitmap (DT_RELR) take a few KB where there were 24 bytes each;
# only glibc's loader reads them from 2.36 on (and the linker then asks for that version).
include(CheckCSourceCompiles)
include(CheckLinkerFlag)
check_c_source_compiles([=[
#include <features.h>
#if !defined(__GLIBC__) || __GLIBC__ * 100 + __GLIBC_MINOR__ < 236
#error no DT_RELR
#endif
int main(void) { return 0; }]=] TQ_LOADER_READS_RELR)
if(TQ_LOADER_READS_RELR)
  check_linker_flag(C "-Wl,-z,pack-relative-relocs" TQ_LINKER_PACKS_RELR)
  if(TQ_LINKER_PACKS_RELR)
    add_link_options(-Wl,-z,pack-relative-relocs)
  endif()
endif()
# The library's own calls of its exported functions bind inside it: no PLT entry, no symbol
# lookup at load time for them.
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:-Wl,-Bsymbolic-functions>)
# The library is optimised whole at link time (at most 4 jobs): calls across its sources inline,
# and what no export reaches goes. Its archive keeps ordinary code too (fat objects) for the tests
# and tqutil that link it. Not with MIPS16, whose per-file choice (the digests stay MIPS32) would
# not survive the merge.
include(CheckIPOSupported)
check_ipo_supported(RESULT TQ_LINK_TIME_OPTIMISES LANGUAGES C CXX)
if(TQ_LINK_TIME_OPTIMISES AND NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "(^| )-mips16( |$)")
  add_compile_options("$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,tq-utils>:-flto=4;-ffat-lto-objects>")
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,tq-utils-shared>:-flto=4>")
endif()
