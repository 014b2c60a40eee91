# MIPS16 shrinks most code by a sixth, but on a 24Kc it costs SHA-256 1.7 times the instructions:
# the digests and Base64 stay plain MIPS32 where the rest of the library is built MIPS16.
if("${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "(^| )-mips16( |$)")
  file(GLOB tq_digest_sources ${CMAKE_CURRENT_LIST_DIR}/sha256*.cpp ${CMAKE_CURRENT_LIST_DIR}/md5.cpp
       ${CMAKE_CURRENT_LIST_DIR}/base64.cpp)
  set_source_files_properties(${tq_digest_sources} PROPERTIES COMPILE_OPTIONS -mno-mips16)
endif()
