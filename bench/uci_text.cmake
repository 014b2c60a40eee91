# One configuration read through the public getter over configurations of 64 KiB to 4 MiB.
add_executable(uci_text_bench ${CMAKE_CURRENT_LIST_DIR}/uci_text_bench.cpp)
target_link_libraries(uci_text_bench PRIVATE tq-utils benchmark::benchmark_main)

# The same read against libuci, the oracle (the library never links it), where
# scripts/build-third-party built it for this machine.
if(NOT CMAKE_CROSSCOMPILING AND TARGET openwrt::uci)
  add_executable(uci_libuci_bench ${CMAKE_CURRENT_LIST_DIR}/uci_libuci_bench.cpp)
  target_link_libraries(uci_libuci_bench PRIVATE tq-utils openwrt::uci benchmark::benchmark_main)
endif()
