# Digest speed against chosen libcrypto builds (scripts/test-router ARCH digests builds them):
# TQ_BENCH_LIBCRYPTO lists LABEL=PREFIX, each prefix with include/ and a static lib/libcrypto.a.
# cmake --build <tree> --target digest-speed runs one program per build, under the emulator.
if(NOT TQ_BENCH_LIBCRYPTO)
  return()
endif()
set(tq_speed_runs)
foreach(entry IN LISTS TQ_BENCH_LIBCRYPTO)
  if(NOT entry MATCHES "^([A-Za-z0-9-]+)=(.+)$")
    message(FATAL_ERROR "TQ_BENCH_LIBCRYPTO entry '${entry}' is not LABEL=PREFIX")
  endif()
  set(label ${CMAKE_MATCH_1})
  set(prefix ${CMAKE_MATCH_2})
  set(target digest_speed_${label})
  add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/digest_speed.cpp)
  target_include_directories(${target} SYSTEM PRIVATE ${prefix}/include)
  # The low-level digest calls: libcrypto's block code without its dispatch layer.
  target_compile_definitions(${target} PRIVATE OPENSSL_SUPPRESS_DEPRECATED)
  target_link_libraries(${target} PRIVATE tq-utils-shared ${prefix}/lib/libcrypto.a Threads::Threads ${CMAKE_DL_LIBS})
  list(APPEND tq_speed_runs COMMAND ${CMAKE_COMMAND} -E echo "== libcrypto ${label}, ${CMAKE_SYSTEM_PROCESSOR} =="
       COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}>)
endforeach()
add_custom_target(digest-speed ${tq_speed_runs} VERBATIM USES_TERMINAL)
