# A bus call through the library against the same call written on libubus by hand, behind one
# real ubusd with the tests' objects (so it needs the test fixtures).
if(TQ_BUILD_TESTS)
  add_executable(bus_call_bench ${CMAKE_CURRENT_LIST_DIR}/bus_call_bench.cpp)
  target_link_libraries(bus_call_bench PRIVATE tq-utils tq-test-support openwrt::ubus openwrt::blobmsg_json openwrt::ubox
                                               benchmark::benchmark_main)
endif()
