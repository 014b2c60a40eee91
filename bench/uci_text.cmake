# One configuration read through the public getter over configurations of 64 KiB to 4 MiB.
add_executable(uci_text_bench ${CMAKE_CURRENT_LIST_DIR}/uci_text_bench.cpp)
target_link_libraries(uci_text_bench PRIVATE tq-utils benchmark::benchmark_main)
