# Base64 round trips and buffer sizes: scripts/fuzz base64_fuzz SECONDS
tq_fuzz_target(base64_fuzz ${CMAKE_CURRENT_LIST_DIR}/base64_fuzz.cpp)
