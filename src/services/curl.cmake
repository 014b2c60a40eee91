# libcurl is loaded on the first download by default (dlopen of its soname), so programs that never
# download neither load it nor its dependency tree at start. OFF links it as a dependency.
option(TQ_CURL_DLOPEN "Load libcurl.so.4 on the first download instead of linking it" ON)
find_package(CURL REQUIRED)
if(TQ_CURL_DLOPEN)
  get_target_property(tq_curl_type CURL::libcurl TYPE)
  get_target_property(tq_curl_location CURL::libcurl LOCATION)
  if(tq_curl_type STREQUAL "STATIC_LIBRARY" OR tq_curl_location MATCHES "\\.a$")
    message(FATAL_ERROR "TQ_CURL_DLOPEN needs a shared libcurl, found ${tq_curl_location}: "
                        "configure with -DTQ_CURL_DLOPEN=OFF to link it")
  endif()
  # Its headers for the types and option numbers only.
  target_include_directories(tq-utils PRIVATE $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(tq-utils PRIVATE ${CMAKE_DL_LIBS})
  target_compile_definitions(tq-utils PUBLIC TQ_CURL_DLOPEN=1)
  message(STATUS "libcurl: loaded on the first download")
else()
  target_link_libraries(tq-utils PRIVATE CURL::libcurl)
  target_compile_definitions(tq-utils PUBLIC TQ_CURL_DLOPEN=0)
  message(STATUS "libcurl: linked")
endif()
