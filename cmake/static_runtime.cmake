# Routers' images seldom carry libstdc++.so.6: with TQ_STATIC_LIBSTDCXX the library and tqutil take
# the parts of the C++ and GCC runtimes they use, and unreferenced sections are dropped.
if(NOT TQ_STATIC_LIBSTDCXX)
  return()
endif()
if(TQ_SANITIZE OR TQ_FUZZ)
  message(FATAL_ERROR "TQ_STATIC_LIBSTDCXX does not combine with the sanitizers (they need the shared runtime)")
endif()
foreach(target IN ITEMS tq-utils tqutil)
  if(TARGET ${target})
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  endif()
endforeach()
# The runtime's symbols stay inside: the library exports only its list.
target_link_options(tq-utils-shared PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
# tqutil takes GCC's unwinder from libgcc_s, which every OpenWrt image carries, not a copy (24 KB).
if(TARGET tqutil)
  target_link_options(tqutil PRIVATE -static-libstdc++ -Wl,--gc-sections)
endif()
# The runtime's verbose terminate handler would bring its demangler: abort instead. tqutil takes
# that one small object from the archive it links beside the library.
target_sources(tq-utils PRIVATE ${PROJECT_SOURCE_DIR}/src/runtime/abort_on_terminate.cpp)
if(TARGET tqutil)
  target_link_options(tqutil PRIVATE -Wl,--undefined=_ZN10__cxxabiv119__terminate_handlerE)
endif()
