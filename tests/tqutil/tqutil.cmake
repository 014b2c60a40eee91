# The tool is tested as a process, against the example boards.
add_dependencies(test_tqutil tqutil)
string(JOIN " " tqutil_emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
target_compile_definitions(test_tqutil PRIVATE TQUTIL_PATH="$<TARGET_FILE:tqutil>"
  TQUTIL_EMULATOR="${tqutil_emulator}"
  TQ_EXAMPLE_BOARDS="${PROJECT_SOURCE_DIR}/examples/boards")
target_compile_definitions(test_tqutil PRIVATE TQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# On libubus, tqutil waits without limit for the hello our bus server does not send yet: such a test
# fails in 30 s instead of 120.
if(TQ_HAVE_UBUS)
  # (ctest passes over a name it does not know, so this outlives the test.)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/tqutil_bus_timeouts.cmake
    "set_tests_properties(Board.NetworkActionsTakeTheModelsRoute PROPERTIES TIMEOUT 30)\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/tqutil_bus_timeouts.cmake)
endif()
