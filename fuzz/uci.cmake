# Configuration text read, written and read again: scripts/fuzz uci_text_fuzz SECONDS
tq_fuzz_target(uci_text_fuzz ${CMAKE_CURRENT_LIST_DIR}/uci_text_fuzz.cpp)
