// What the probe and public-address tests share: tracked addresses, port 53 listeners and echo
// responders on the loopback ports that this build's echo endpoints name.
#pragma once

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/http_responder.h"
#include "support/netns_sandbox.h"

namespace netstatus_test {

using tqtest::HttpReply;
using tqtest::HttpResponder;

inline void track(const tqtest::Board &board, const std::string &addresses) {
  board.uci("tqconfig", "config general 'general'\n\toption track_ip '" + addresses + "'\n");
}

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Port 53 in the namespace: 127.0.0.1 takes connections, 127.0.0.2 never answers, 127.0.0.3 refuses.
struct Port53 {
  tq::UniqueFd listening = tqtest::listen_tcp("127.0.0.1", 53);
  tqtest::SilentListener silent{"127.0.0.2", 53};
};

// The echo endpoints this build asks, as loopback ports with their paths.
struct EchoEndpoint {
  uint16_t port;
  std::string path;
};
inline std::vector<EchoEndpoint> loopback_echo_endpoints() {
  std::vector<EchoEndpoint> endpoints;
  std::istringstream in(TQ_TEST_ECHO_ENDPOINTS);
  for (std::string entry; in >> entry;) {
    const std::string prefix = "127.0.0.1:";
    if (entry.rfind(prefix, 0) != 0) return {};
    const size_t slash = entry.find('/');
    const std::string port = entry.substr(prefix.size(), slash - prefix.size());
    endpoints.push_back(
        {static_cast<uint16_t>(std::stoi(port)), slash == std::string::npos ? "/" : entry.substr(slash)});
  }
  return endpoints;
}

#define TQ_NEED_LOOPBACK_ECHO()                                                                   \
  do {                                                                                            \
    TQ_NEED_NETNS();                                                                              \
    if (netstatus_test::loopback_echo_endpoints().size() != 4)                                    \
      GTEST_SKIP() << "this build's echo endpoints are not loopback: " << TQ_TEST_ECHO_ENDPOINTS; \
  } while (0)

// Four echo responders answering with the given bodies.
struct EchoServices {
  explicit EchoServices(const std::vector<std::string> &bodies) {
    const std::vector<EchoEndpoint> endpoints = loopback_echo_endpoints();
    for (size_t i = 0; i < endpoints.size(); ++i) {
      const std::string body = bodies[i];
      servers.push_back(std::make_unique<HttpResponder>(
          [body](const std::string &) { return HttpReply::page(200, body); }, endpoints[i].port));
    }
  }
  std::vector<size_t> request_counts() const {
    std::vector<size_t> counts;
    for (const auto &s : servers) counts.push_back(s->requests().size());
    return counts;
  }
  std::vector<std::unique_ptr<HttpResponder>> servers;
};

}  // namespace netstatus_test
