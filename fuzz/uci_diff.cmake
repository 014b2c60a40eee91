# Our configuration reader and writer against the firmware's libuci, the oracle only (the library
# never links it), where it is found in scripts/build-third-party's prefix or under
# CMAKE_PREFIX_PATH: uci_diff_read, uci_diff_write and uci_diff_load (the configuration files,
# override folder and pending changes as readers get them). In a libFuzzer
# tree they are fuzz targets (CMAKE_PREFIX_PATH=<prefix> scripts/fuzz uci_diff_read SECONDS; a
# prefix built with CC=clang CFLAGS=-fsanitize=fuzzer-no-link guides the fuzzer by libuci's
# branches too); elsewhere their corpora replay as ctest regressions (fuzz_corpus.<target>).
# The prefix holds libraries for this machine: a cross build cannot link them.
if(CMAKE_CROSSCOMPILING OR NOT TARGET openwrt::uci)
  return()
endif()

add_library(uci_diff_libuci STATIC ${CMAKE_CURRENT_LIST_DIR}/uci_libuci.cpp)
target_include_directories(uci_diff_libuci PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(uci_diff_libuci PUBLIC tq-utils openwrt::uci)
target_compile_definitions(uci_diff_libuci PUBLIC _GNU_SOURCE)

foreach(target IN ITEMS uci_diff_read uci_diff_write uci_diff_load)
  tq_fuzz_target(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp)
  target_link_libraries(${target} PRIVATE uci_diff_libuci)
endforeach()
