# Round trip of the AmneziaWG parameter text: scripts/fuzz awg_roundtrip_fuzz SECONDS
tq_fuzz_target(awg_roundtrip_fuzz ${CMAKE_CURRENT_LIST_DIR}/awg_roundtrip.cpp)
