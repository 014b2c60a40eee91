# The board service through the web path against a plain libubus object (bench/web_stack.py brings
# up OpenWrt's ubusd, rpcd and uhttpd from scripts/build-third-party; root). The libraries and the
# plain object are the ones tests/web found and built.
if(NOT TARGET fixed_object)
  message(STATUS "web benchmark not built: needs tests/web's fixed_object (scripts/build-third-party)")
  return()
endif()
get_property(TQ_WEB_PREFIX GLOBAL PROPERTY TQ_WEB_PREFIX)
add_executable(web_bench ${CMAKE_CURRENT_LIST_DIR}/web_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/web_ubus.c)
target_link_libraries(web_bench PRIVATE benchmark::benchmark CURL::libcurl openwrt::ubus openwrt::blobmsg_json
                                        openwrt::ubox)
set_target_properties(web_bench PROPERTIES BUILD_RPATH ${TQ_WEB_PREFIX}/lib)
target_compile_definitions(web_bench PRIVATE TQ_PYTHON="${Python3_EXECUTABLE}"
  TQ_WEB_DRIVER="${CMAKE_CURRENT_LIST_DIR}/web_stack.py" TQ_WEB_PREFIX="${TQ_WEB_PREFIX}"
  TQ_WEB_TQUTIL="$<TARGET_FILE:tqutil>" TQ_WEB_FIXED_OBJECT="$<TARGET_FILE:fixed_object>"
  TQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(web_bench tqutil fixed_object)
