# A program that links only the shipped library shows what a host program gets: bus calls that
# work, and fail cleanly where the bus libraries are missing (with TQ_BUS_DLOPEN).
add_executable(bus_probe ${CMAKE_CURRENT_LIST_DIR}/bus_probe.c)
target_link_libraries(bus_probe PRIVATE tq-utils-shared)
add_dependencies(${target} bus_probe)
string(JOIN " " tq_bus_probe_emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
target_compile_definitions(${target} PRIVATE TQ_BUS_PROBE="$<TARGET_FILE:bus_probe>"
  TQ_BUS_PROBE_EMULATOR="${tq_bus_probe_emulator}")
target_include_directories(${target} SYSTEM PRIVATE ${UBUS_INCLUDE_DIR} ${BLOBMSG_JSON_INCLUDE_DIR})
