# Footprint report: cmake --build <tree> --target footprint. It needs no Google Benchmark, so the
# cross trees and the package's have it too (start-up then runs under the tree's emulator). The
# anchor is OpenWrt's libubox, libubus and libuci built at -Os by this tree's compiler into the
# report's own folder on its first run. Nothing here is built unless the report is asked for.
include_guard(GLOBAL)
add_executable(startup_getter EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/startup_getter.c)
target_link_libraries(startup_getter PRIVATE tq-utils-shared)
if(NOT Python3_FOUND)
  return()
endif()
# The start-up anchor links libuci, where this tree's target has one.
set(tq_startup_args)
if(TARGET openwrt::uci)
  add_executable(startup_uci EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/startup_uci.c)
  target_link_libraries(startup_uci PRIVATE openwrt::uci)
  get_filename_component(tq_uci_dir ${UCI_LIBRARY} DIRECTORY)
  set_target_properties(startup_uci PROPERTIES BUILD_RPATH ${tq_uci_dir})
  set(tq_startup_args --getter=$<TARGET_FILE:startup_getter> --plain=$<TARGET_FILE:startup_uci>)
endif()

# Where the loader of this architecture finds libraries, to count all that load with ours.
set(tq_libdirs ${TQ_OPENWRT_PREFIX}/lib ${CMAKE_C_IMPLICIT_LINK_DIRECTORIES})
if(CMAKE_LIBRARY_ARCHITECTURE)
  list(APPEND tq_libdirs /lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
  list(APPEND tq_libdirs ${root}/lib)
endforeach()
list(TRANSFORM tq_libdirs PREPEND --libdir=)
# A toolchain may name its C library and C++ runtime (the musl one links LLVM's libc++ in).
if(TQ_CXX_RUNTIME)
  set(tq_runtime "${TQ_CXX_RUNTIME}")
elseif(TQ_STATIC_LIBSTDCXX)
  set(tq_runtime "C++ runtime linked in")
else()
  set(tq_runtime "shared C++ runtime")
endif()
set(tq_cpu ${CMAKE_SYSTEM_PROCESSOR})
if(TQ_LIBC)
  string(APPEND tq_cpu " ${TQ_LIBC}")
endif()
# The anchor's build: this tree's compilers, toolchain, C and link flags, at -Os. The report runs it, and goes
# on without the anchor where it cannot be built.
set(tq_anchor_prefix ${CMAKE_CURRENT_BINARY_DIR}/openwrt-Os)
set(tq_anchor_args -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
                   "-DCMAKE_C_FLAGS=${CMAKE_C_FLAGS}" "-DCMAKE_SHARED_LINKER_FLAGS=${CMAKE_SHARED_LINKER_FLAGS}")
foreach(var IN ITEMS CMAKE_TOOLCHAIN_FILE TQ_CROSS_PREFIX)
  if(${var})
    list(APPEND tq_anchor_args "-D${var}=${${var}}")
  endif()
endforeach()
list(APPEND tq_anchor_args ${TQ_OPENWRT_ARGS} -DCMAKE_BUILD_TYPE=MinSizeRel)

# The target is defined once every target is known: tqutil, and the measurements other fragments
# build (bench/footprint/getter_cost.py and publish_memory.py, where present, run with them). The
# deferred call runs in the top directory, so what it needs from here goes along as properties.
list(TRANSFORM tq_anchor_args PREPEND --anchor-arg=)
set_property(GLOBAL PROPERTY tq_footprint_report ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/footprint.py
  --strip=${CMAKE_STRIP} --lib=$<TARGET_FILE:tq-utils-shared> --tool=$<TARGET_FILE:tqutil>
  --anchor-build=${PROJECT_SOURCE_DIR}/scripts/build-third-party --anchor-prefix=${tq_anchor_prefix} ${tq_anchor_args}
  ${tq_startup_args} --root=${PROJECT_SOURCE_DIR}/examples/boards/pk84 ${tq_libdirs}
  "--label=${tq_cpu}, ${CMAKE_BUILD_TYPE}, ${tq_runtime}")
function(tq_footprint_target)
  get_property(report GLOBAL PROPERTY tq_footprint_report)
  if(TARGET getter_model AND TARGET uci_model)
    list(APPEND report --cost-ours=$<TARGET_FILE:getter_model> --cost-anchor=$<TARGET_FILE:uci_model>)
  endif()
  if(TARGET publish_plain_server AND NOT CMAKE_CROSSCOMPILING)
    list(APPEND report --publish-plain=$<TARGET_FILE:publish_plain_server> --ubusd=${TQUTIL_UBUSD}
         --ubus=${TQ_OPENWRT_NATIVE_PREFIX}/bin/ubus)
  endif()
  add_custom_target(footprint COMMAND ${report} -- ${CMAKE_CROSSCOMPILING_EMULATOR} VERBATIM USES_TERMINAL)
  add_dependencies(footprint startup_getter tqutil)
  foreach(target IN ITEMS startup_uci getter_model uci_model publish_plain_server)
    if(TARGET ${target})
      add_dependencies(footprint ${target})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tq_footprint_target)
