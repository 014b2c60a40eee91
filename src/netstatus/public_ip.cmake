# The public-address echo services (TQ_ECHO_ENDPOINTS, checked in cmake/options.cmake), in order.
set(tq_echo_items "")
foreach(endpoint IN LISTS TQ_ECHO_ENDPOINTS)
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
