# The store client: ours over the board's configuration, or the firmware's closed libtquci.
if(TQ_SYSTEM_TQUCI)
  find_library(TQUCI_LIBRARY tquci REQUIRED)
  target_sources(tq-utils PRIVATE ${CMAKE_CURRENT_LIST_DIR}/store/config_store_tquci.cpp)
  target_link_libraries(tq-utils PRIVATE ${TQUCI_LIBRARY})
else()
  target_sources(tq-utils PRIVATE ${CMAKE_CURRENT_LIST_DIR}/store/config_store_text.cpp)
endif()
