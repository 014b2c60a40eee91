# libcurl is loaded on the first download by default (dlopen of its soname), so programs that never
# download neither load it nor its dependency tree at start. OFF links it as a dependency; a static
# libcurl (the mips test leg builds one) can only be linked.
if(TQ_CURL_DLOPEN)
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
