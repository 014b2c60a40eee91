# Bus message text and framing: scripts/fuzz bus_json_fuzz SECONDS, scripts/fuzz bus_wire_fuzz SECONDS
pkg_check_modules(TQ_BUS_FUZZ_JANSSON REQUIRED IMPORTED_TARGET jansson)
foreach(target IN ITEMS bus_json_fuzz bus_wire_fuzz)
  tq_fuzz_target(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp)
  target_link_libraries(${target} PRIVATE PkgConfig::TQ_BUS_FUZZ_JANSSON)
endforeach()
