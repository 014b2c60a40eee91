# Footprint report: cmake --build <tree> --target footprint. It needs no Google Benchmark, so the
# cross trees have it too (start-up then runs under the tree's emulator).
add_executable(startup_getter ${CMAKE_CURRENT_LIST_DIR}/startup_getter.c)
target_link_libraries(startup_getter PRIVATE tq-utils-shared)
add_executable(startup_plain ${CMAKE_CURRENT_LIST_DIR}/startup_plain.c)
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_FOUND OR NOT EXISTS ${PROJECT_SOURCE_DIR}/tools/tqutil/CMakeLists.txt)
  return()
endif()
# Where the loader of this architecture finds libraries, to count all that load with ours.
set(tq_libdirs ${CMAKE_C_IMPLICIT_LINK_DIRECTORIES})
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
add_custom_target(footprint
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/footprint.py --strip=${CMAKE_STRIP}
    --lib=$<TARGET_FILE:tq-utils-shared> --tool=$<TARGET_FILE:tqutil>
    --getter=$<TARGET_FILE:startup_getter> --plain=$<TARGET_FILE:startup_plain>
    --root=${PROJECT_SOURCE_DIR}/examples/boards/pk84 ${tq_libdirs}
    "--label=${tq_cpu}, ${CMAKE_BUILD_TYPE}, ${tq_runtime}"
    -- ${CMAKE_CROSSCOMPILING_EMULATOR}
  VERBATIM USES_TERMINAL)
add_dependencies(footprint startup_getter startup_plain tqutil)
