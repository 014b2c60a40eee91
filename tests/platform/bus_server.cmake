target_link_libraries(test_platform PRIVATE tq-bus-server)
if(TQ_HAVE_UBUS)
  target_compile_definitions(test_platform PRIVATE TQ_BUS_OVER_UBUS=1)
endif()
