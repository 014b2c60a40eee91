# The board service through the web path against a plain libubus object (bench/web_stack.py brings
# up OpenWrt's ubusd, rpcd and uhttpd from scripts/build-third-party; root).
set(TQ_THIRD_PARTY_PREFIX "${PROJECT_SOURCE_DIR}/build/third-party" CACHE PATH
  "Prefix holding the firmware's ubusd, ubus and libubus")
find_package(Python3 COMPONENTS Interpreter)
find_package(CURL)
find_library(TQ_WEB_BENCH_UBUS ubus PATHS ${TQ_THIRD_PARTY_PREFIX}/lib NO_DEFAULT_PATH)
find_library(TQ_WEB_BENCH_UBOX ubox PATHS ${TQ_THIRD_PARTY_PREFIX}/lib NO_DEFAULT_PATH)
find_library(TQ_WEB_BENCH_BLOBMSG_JSON blobmsg_json PATHS ${TQ_THIRD_PARTY_PREFIX}/lib NO_DEFAULT_PATH)
if(CMAKE_CROSSCOMPILING OR NOT Python3_FOUND OR NOT CURL_FOUND OR NOT TQ_WEB_BENCH_UBUS OR NOT TQ_WEB_BENCH_UBOX
   OR NOT TQ_WEB_BENCH_BLOBMSG_JSON OR NOT TARGET fixed_object)
  message(STATUS "web benchmark not built: needs python3, libcurl, scripts/build-third-party's libubus and the tests' fixed_object")
  return()
endif()
add_executable(web_bench ${CMAKE_CURRENT_LIST_DIR}/web_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/web_ubus.c)
target_include_directories(web_bench SYSTEM PRIVATE ${TQ_THIRD_PARTY_PREFIX}/include)
target_link_libraries(web_bench PRIVATE benchmark::benchmark CURL::libcurl ${TQ_WEB_BENCH_UBUS}
  ${TQ_WEB_BENCH_BLOBMSG_JSON} ${TQ_WEB_BENCH_UBOX})
set_target_properties(web_bench PROPERTIES BUILD_RPATH ${TQ_THIRD_PARTY_PREFIX}/lib)
target_compile_definitions(web_bench PRIVATE TQ_PYTHON="${Python3_EXECUTABLE}"
  TQ_WEB_DRIVER="${CMAKE_CURRENT_LIST_DIR}/web_stack.py" TQ_WEB_PREFIX="${TQ_THIRD_PARTY_PREFIX}"
  TQ_WEB_TQUTIL="$<TARGET_FILE:tqutil>" TQ_WEB_FIXED_OBJECT="$<TARGET_FILE:fixed_object>"
  TQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(web_bench tqutil fixed_object)
