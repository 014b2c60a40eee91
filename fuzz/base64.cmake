# Base64 round trips and buffer sizes: scripts/fuzz base64_fuzz SECONDS
add_executable(base64_fuzz ${CMAKE_CURRENT_LIST_DIR}/base64_fuzz.cpp)
target_link_libraries(base64_fuzz PRIVATE tq-utils)
target_link_options(base64_fuzz PRIVATE -fsanitize=fuzzer)
