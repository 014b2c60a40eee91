# The bus subcommands are tested against OpenWrt's ubusd and ubus CLI (TQ_UBUSD, TQ_UBUS_CLI).
# How publish connects is tested on its own, with the tool's source and libubus.
target_sources(test_tqutil PRIVATE ${PROJECT_SOURCE_DIR}/tools/tqutil/bus_connect.cpp)
target_include_directories(test_tqutil PRIVATE ${PROJECT_SOURCE_DIR}/tools/tqutil)
target_include_directories(test_tqutil SYSTEM PRIVATE ${UBUS_INCLUDE_DIR})
target_link_libraries(test_tqutil PRIVATE ${UBUS_LIBRARY} ${UBOX_LIBRARY})
