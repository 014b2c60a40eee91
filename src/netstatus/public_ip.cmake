# The public-address echo services, asked in this order: the maker's own first, then three public
# ones. Entries are host[:port][/path] without a scheme; test builds point them at loopback ports.
set(TQ_ECHO_ENDPOINTS "ip.tq-utils.example/ip;api.ipify.org;icanhazip.com;ifconfig.me/ip"
    CACHE STRING "Public-address echo services asked by get_public_ip, in order (four entries)")
list(LENGTH TQ_ECHO_ENDPOINTS tq_echo_count)
if(NOT tq_echo_count EQUAL 4)
  message(FATAL_ERROR "TQ_ECHO_ENDPOINTS needs four entries, has ${tq_echo_count}")
endif()
set(tq_echo_items "")
foreach(endpoint IN LISTS TQ_ECHO_ENDPOINTS)
  if(NOT endpoint MATCHES "^[A-Za-z0-9._~:/-]+$")
    message(FATAL_ERROR "TQ_ECHO_ENDPOINTS entry '${endpoint}' is not host[:port][/path]")
  endif()
  string(APPEND tq_echo_items "    \"${endpoint}\",\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/netstatus/echo_endpoints.h CONTENT
"// Generated from TQ_ECHO_ENDPOINTS.
#pragma once

#include <array>

namespace tq {
inline constexpr std::array<const char *, 4> kEchoEndpoints = {
${tq_echo_items}};
}  // namespace tq
")
target_include_directories(tq-utils PRIVATE ${CMAKE_BINARY_DIR}/generated)
