# The bus tests talk to our bus server, and in the interop tests also to the firmware's ubusd and
# ubus CLI where scripts/build-third-party has built them into TQ_THIRD_PARTY_PREFIX.
target_link_libraries(test_services PRIVATE tq-bus-server)
if(TQ_HAVE_UBUS)
  target_compile_definitions(test_services PRIVATE TQ_BUS_OVER_UBUS=1)  # for the host transport's own limits
endif()

set(tq_third_party_default "")
# The prefix holds programs and libraries for this machine: a cross build cannot link them.
if(NOT CMAKE_CROSSCOMPILING AND EXISTS ${PROJECT_SOURCE_DIR}/build/third-party/sbin/ubusd)
  set(tq_third_party_default ${PROJECT_SOURCE_DIR}/build/third-party)
endif()
set(TQ_THIRD_PARTY_PREFIX "${tq_third_party_default}" CACHE PATH "Prefix holding the firmware's ubusd, ubus and libubus")
if(NOT CMAKE_CROSSCOMPILING AND TQ_THIRD_PARTY_PREFIX AND EXISTS ${TQ_THIRD_PARTY_PREFIX}/sbin/ubusd
   AND EXISTS ${TQ_THIRD_PARTY_PREFIX}/bin/ubus)
  find_library(TQ_TP_UBUS ubus PATHS ${TQ_THIRD_PARTY_PREFIX}/lib NO_DEFAULT_PATH)
  find_library(TQ_TP_UBOX ubox PATHS ${TQ_THIRD_PARTY_PREFIX}/lib NO_DEFAULT_PATH)
  target_compile_definitions(test_services PRIVATE TQ_THIRD_PARTY_PREFIX="${TQ_THIRD_PARTY_PREFIX}")
  if(TQ_TP_UBUS AND TQ_TP_UBOX)
    add_executable(bus_test_object ${CMAKE_CURRENT_LIST_DIR}/bus_test_object.c)
    target_include_directories(bus_test_object SYSTEM PRIVATE ${TQ_THIRD_PARTY_PREFIX}/include)
    target_link_libraries(bus_test_object PRIVATE ${TQ_TP_UBUS} ${TQ_TP_UBOX})
    set_target_properties(bus_test_object PROPERTIES BUILD_RPATH ${TQ_THIRD_PARTY_PREFIX}/lib)
    add_dependencies(test_services bus_test_object)
    target_compile_definitions(test_services PRIVATE TQ_BUS_TEST_OBJECT="$<TARGET_FILE:bus_test_object>")
  endif()
endif()
