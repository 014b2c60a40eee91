# The writer's text round trip is checked on the internal functions themselves.
target_sources(test_device PRIVATE ${PROJECT_SOURCE_DIR}/src/support/uci_text.cpp
                                   ${PROJECT_SOURCE_DIR}/src/support/uci_text_parse.cpp
                                   ${PROJECT_SOURCE_DIR}/src/support/uci_writer.cpp
                                   ${PROJECT_SOURCE_DIR}/src/support/sys_path.cpp)
target_compile_definitions(test_device PRIVATE _GNU_SOURCE)
