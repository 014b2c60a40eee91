# Round trip of the AmneziaWG parameter text: scripts/fuzz awg_roundtrip_fuzz SECONDS
add_executable(awg_roundtrip_fuzz ${CMAKE_CURRENT_LIST_DIR}/awg_roundtrip.cpp)
target_link_libraries(awg_roundtrip_fuzz PRIVATE tq-utils)
target_link_options(awg_roundtrip_fuzz PRIVATE -fsanitize=fuzzer)
