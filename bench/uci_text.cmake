# One configuration read through the public getter over configurations of 64 KiB to 4 MiB.
add_executable(uci_text_bench ${CMAKE_CURRENT_LIST_DIR}/uci_text_bench.cpp)
target_link_libraries(uci_text_bench PRIVATE tq-utils benchmark::benchmark_main)

# The same read against libuci, the oracle (the library never links it), where
# scripts/build-third-party built it for this machine.
find_path(TQ_BENCH_UCI_INCLUDE uci.h HINTS ${TQ_OPENWRT_PREFIX}/include)
find_library(TQ_BENCH_UCI uci HINTS ${TQ_OPENWRT_PREFIX}/lib)
if(NOT CMAKE_CROSSCOMPILING AND TQ_BENCH_UCI_INCLUDE AND TQ_BENCH_UCI)
  add_executable(uci_libuci_bench ${CMAKE_CURRENT_LIST_DIR}/uci_libuci_bench.cpp)
  target_include_directories(uci_libuci_bench SYSTEM PRIVATE ${TQ_BENCH_UCI_INCLUDE})
  target_link_libraries(uci_libuci_bench PRIVATE tq-utils ${TQ_BENCH_UCI} benchmark::benchmark_main)
endif()
