# tqutil bus publish against a plain libubus object server behind the same ubusd, and under an
# invoke flood. Run by scripts/bench publish; needs OpenWrt's prefix, as tqutil does.
# Included by src/service, beside the service's build.
add_executable(publish_plain_server ${CMAKE_CURRENT_LIST_DIR}/plain_server.c)
target_link_libraries(publish_plain_server PRIVATE openwrt::ubus openwrt::ubox)
add_executable(publish_bench ${PROJECT_SOURCE_DIR}/bench/publish_bench.cpp)
# The flood fills the service's bound of held callers.
target_link_libraries(publish_bench PRIVATE tq-service)
add_dependencies(publish_bench tqutil publish_plain_server)
get_filename_component(publish_bench_libdir ${UBUS_LIBRARY} DIRECTORY)
# Beside the other benchmarks, where scripts/bench runs them.
set_target_properties(publish_plain_server publish_bench PROPERTIES BUILD_RPATH ${publish_bench_libdir}
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_compile_definitions(publish_bench PRIVATE _GNU_SOURCE TQUTIL_PATH="$<TARGET_FILE:tqutil>"
  PLAIN_SERVER="$<TARGET_FILE:publish_plain_server>" UBUSD="${TQUTIL_UBUSD}"
  EXAMPLE_BOARD="${PROJECT_SOURCE_DIR}/examples/boards/pk84")
# Idle memory of publish against the plain server, as the footprint report quotes it.
if(Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
  add_custom_target(publish_memory
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/bench/footprint/publish_memory.py --tqutil=$<TARGET_FILE:tqutil>
      --plain=$<TARGET_FILE:publish_plain_server> --ubusd=${TQUTIL_UBUSD} --ubus=${TQ_OPENWRT_PREFIX}/bin/ubus
      --board=${PROJECT_SOURCE_DIR}/examples/boards/pk84
    VERBATIM USES_TERMINAL)
  add_dependencies(publish_memory tqutil publish_plain_server)
endif()
