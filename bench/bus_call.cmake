# A bus call through the library against the same call written on libubus by hand, behind one
# real ubusd with the tests' objects (so it needs the test fixtures).
if(TQ_BUILD_TESTS)
  add_executable(bus_call_bench ${CMAKE_CURRENT_LIST_DIR}/bus_call_bench.cpp)
  target_include_directories(bus_call_bench SYSTEM PRIVATE ${UBUS_INCLUDE_DIR} ${BLOBMSG_JSON_INCLUDE_DIR})
  target_link_libraries(bus_call_bench PRIVATE tq-utils tq-test-support ${UBUS_LIBRARY} ${BLOBMSG_JSON_LIBRARY}
                                               ${UBOX_LIBRARY} benchmark::benchmark_main)
endif()
