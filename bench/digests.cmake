# Digests and Base64 against OpenSSL's libcrypto, the code a user would otherwise call. libcrypto is
# linked by this benchmark only, never by the library.
if(NOT TARGET OpenSSL::Crypto)
  message(STATUS "libcrypto not found: digests benchmark not built")
  return()
endif()
add_executable(digests_bench ${CMAKE_CURRENT_SOURCE_DIR}/digests_bench.cpp)
target_link_libraries(digests_bench PRIVATE tq-utils OpenSSL::Crypto benchmark::benchmark)
# EVP_EncodeBlock and EVP_DecodeBlock only; no deprecated calls.
target_compile_definitions(digests_bench PRIVATE OPENSSL_API_COMPAT=30000 OPENSSL_NO_DEPRECATED)
