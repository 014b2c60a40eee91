add_executable(awg_bench ${CMAKE_CURRENT_LIST_DIR}/awg_bench.cpp)
target_link_libraries(awg_bench PRIVATE tq-utils benchmark::benchmark_main)
