# The probe and echo tests run responders of their own (tests/support/http_responder) on the
# loopback ports that this build's echo endpoints name.
target_link_libraries(${target} PRIVATE OpenSSL::SSL OpenSSL::Crypto CURL::libcurl)
list(JOIN TQ_ECHO_ENDPOINTS " " tq_echo_text)
target_compile_definitions(${target} PRIVATE "TQ_TEST_ECHO_ENDPOINTS=\"${tq_echo_text}\"")
