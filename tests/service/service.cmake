# The board service, linked: how it connects to ubusd; and run as tqutil bus serve and publish,
# against OpenWrt's ubusd and ubus CLI (TQ_UBUSD, TQ_UBUS_CLI).
target_sources(test_service PRIVATE ${PROJECT_SOURCE_DIR}/tests/tqutil/run_tool.cpp)
target_link_libraries(test_service PRIVATE tq-service)
add_dependencies(test_service tqutil)
target_compile_definitions(test_service PRIVATE TQUTIL_PATH="$<TARGET_FILE:tqutil>"
  TQ_EXAMPLE_BOARDS="${PROJECT_SOURCE_DIR}/examples/boards" TQ_FIRMWARE_SERVER="${TQ_FIRMWARE_SERVER}")
