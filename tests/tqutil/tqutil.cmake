# The tool is tested as a process, against the example boards.
add_dependencies(test_tqutil tqutil)
string(JOIN " " tqutil_emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
target_compile_definitions(test_tqutil PRIVATE TQUTIL_PATH="$<TARGET_FILE:tqutil>"
  TQUTIL_EMULATOR="${tqutil_emulator}"
  TQ_EXAMPLE_BOARDS="${PROJECT_SOURCE_DIR}/examples/boards")
target_compile_definitions(test_tqutil PRIVATE TQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  TQ_PROJECT_VERSION="${PROJECT_VERSION}" TQ_MAN3_DIR="${CMAKE_BINARY_DIR}/man/man3"
  TQ_FIRMWARE_SERVER="${TQ_FIRMWARE_SERVER}")

