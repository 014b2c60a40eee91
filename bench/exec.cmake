# Program start and capture against what a caller would otherwise write by hand.
add_executable(exec_bench ${CMAKE_CURRENT_LIST_DIR}/exec_bench.cpp)
target_link_libraries(exec_bench PRIVATE tq-utils benchmark::benchmark_main)
target_compile_definitions(exec_bench PRIVATE _GNU_SOURCE)
