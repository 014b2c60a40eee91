# Configuration text read, written and read again: scripts/fuzz uci_text_fuzz SECONDS
add_executable(uci_text_fuzz ${CMAKE_CURRENT_LIST_DIR}/uci_text_fuzz.cpp)
target_include_directories(uci_text_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(uci_text_fuzz PRIVATE tq-utils)
target_link_options(uci_text_fuzz PRIVATE -fsanitize=fuzzer)
