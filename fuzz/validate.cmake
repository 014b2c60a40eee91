# Input validation fuzzers: each runs one check over arbitrary text and asserts what must hold for any input.
foreach(target IN ITEMS validate_allowip validate_ip_format validate_addr_bin validate_rce_risk)
  tq_fuzz_target(${target} ${CMAKE_CURRENT_SOURCE_DIR}/${target}.cpp)
endforeach()
target_link_libraries(validate_rce_risk PRIVATE PkgConfig::JANSSON)
