# The bus tests talk to our bus server over the host transport; a libubus build has none.
target_link_libraries(test_services PRIVATE tq-bus-server)
if(TQ_HAVE_UBUS)
  target_compile_definitions(test_services PRIVATE TQ_BUS_OVER_UBUS=1)
endif()
