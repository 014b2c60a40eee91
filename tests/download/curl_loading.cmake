# A program that links only the shipped library shows what a host program gets: no libcurl at
# start (with TQ_CURL_DLOPEN), and downloads that still work.
add_executable(download_probe ${CMAKE_CURRENT_LIST_DIR}/download_probe.c)
target_link_libraries(download_probe PRIVATE tq-utils-shared)
add_dependencies(${target} download_probe)
string(JOIN " " tq_probe_emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
target_compile_definitions(${target} PRIVATE TQ_DOWNLOAD_PROBE="$<TARGET_FILE:download_probe>"
  TQ_SHARED_LIBRARY="$<TARGET_FILE:tq-utils-shared>" TQ_READELF="${CMAKE_READELF}"
  TQ_PROBE_EMULATOR="${tq_probe_emulator}")
