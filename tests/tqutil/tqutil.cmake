# The tool is tested as a process, against the example boards.
add_dependencies(test_tqutil tqutil)
target_compile_definitions(test_tqutil PRIVATE TQUTIL_PATH="$<TARGET_FILE:tqutil>"
  TQ_EXAMPLE_BOARDS="${PROJECT_SOURCE_DIR}/examples/boards")
