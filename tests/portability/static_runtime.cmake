# Exceptions thrown and caught inside the shipped library, linked and loaded by dlopen.
add_executable(static_runtime_exceptions ${CMAKE_CURRENT_LIST_DIR}/static_runtime_exceptions.c)
target_link_libraries(static_runtime_exceptions PRIVATE tq-utils-shared ${CMAKE_DL_LIBS})
add_test(NAME portability.exceptions_inside_library.linked COMMAND static_runtime_exceptions)
add_test(NAME portability.exceptions_inside_library.dlopen
  COMMAND static_runtime_exceptions $<TARGET_FILE:tq-utils-shared>)
