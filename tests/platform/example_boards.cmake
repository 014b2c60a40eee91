# The concurrency test runs every query on copies of the example boards.
target_compile_definitions(test_platform PRIVATE TQ_EXAMPLE_BOARDS="${PROJECT_SOURCE_DIR}/examples/boards")
