# The download tests run HTTP and HTTPS responders of their own (tests/support/http_responder).
target_link_libraries(${target} PRIVATE OpenSSL::SSL OpenSSL::Crypto CURL::libcurl)
