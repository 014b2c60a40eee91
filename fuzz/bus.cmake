# Bus messages from a peer (scripts/fuzz bus_wire_fuzz SECONDS) and, where libubox's
# libblobmsg_json is found (TQ_THIRD_PARTY_PREFIX, default build/third-party), call arguments and
# reply text against libubox's own (scripts/fuzz bus_json_fuzz SECONDS).
tq_fuzz_target(bus_wire_fuzz ${CMAKE_CURRENT_LIST_DIR}/bus_wire_fuzz.cpp)

set(TQ_THIRD_PARTY_PREFIX "${PROJECT_SOURCE_DIR}/build/third-party" CACHE PATH "Prefix holding the firmware's libubox")
find_path(TQ_FUZZ_BLOBMSG_INCLUDE libubox/blobmsg_json.h HINTS ${TQ_THIRD_PARTY_PREFIX}/include)
find_library(TQ_FUZZ_BLOBMSG_JSON blobmsg_json HINTS ${TQ_THIRD_PARTY_PREFIX}/lib)
find_library(TQ_FUZZ_UBOX ubox HINTS ${TQ_THIRD_PARTY_PREFIX}/lib)
if(NOT CMAKE_CROSSCOMPILING AND TQ_FUZZ_BLOBMSG_INCLUDE AND TQ_FUZZ_BLOBMSG_JSON AND TQ_FUZZ_UBOX)
  tq_fuzz_target(bus_json_fuzz ${CMAKE_CURRENT_LIST_DIR}/bus_json_fuzz.cpp)
  target_include_directories(bus_json_fuzz SYSTEM PRIVATE ${TQ_FUZZ_BLOBMSG_INCLUDE})
  target_link_libraries(bus_json_fuzz PRIVATE ${TQ_FUZZ_BLOBMSG_JSON} ${TQ_FUZZ_UBOX})
  get_filename_component(tq_fuzz_ubox_dir ${TQ_FUZZ_UBOX} DIRECTORY)
  set_target_properties(bus_json_fuzz PROPERTIES BUILD_RPATH ${tq_fuzz_ubox_dir})
else()
  message(STATUS "bus_json_fuzz: no libblobmsg_json found, not built")
endif()
