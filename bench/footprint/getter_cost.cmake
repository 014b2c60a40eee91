# One getter against libuci asking the same: start-up of a one-question program, and the
# instructions and system calls of the question alone. Run by the getter_cost target; libuci is
# the oracle (the library never links it), where scripts/build-third-party built it for this machine.
if(CMAKE_CROSSCOMPILING OR NOT TARGET openwrt::uci OR NOT Python3_FOUND)
  return()
endif()
add_executable(getter_model ${CMAKE_CURRENT_LIST_DIR}/getter_model.c)
target_link_libraries(getter_model PRIVATE tq-utils-shared)
add_executable(uci_model ${CMAKE_CURRENT_LIST_DIR}/uci_model.c)
target_link_libraries(uci_model PRIVATE openwrt::uci)
add_custom_target(getter_cost
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/getter_cost.py --ours=$<TARGET_FILE:getter_model>
    --anchor=$<TARGET_FILE:uci_model> --root=${PROJECT_SOURCE_DIR}/examples/boards/pk84
  VERBATIM USES_TERMINAL)
add_dependencies(getter_cost getter_model uci_model)
