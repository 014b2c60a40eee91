// Network tests run in a network namespace of their own: its only interface is an up loopback,
// so nothing a test sends can leave the machine, and fixed ports never collide between tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sys/handles.h"

namespace tqtest {

// True when this process may make network namespaces (root, or CAP_SYS_ADMIN).
bool netns_available();

// Runs `body` in a forked child inside a new network namespace, reporting its assertion failures
// (and, in sanitizer builds, its leaks) in the calling test.
void in_netns(const std::function<void()> &body);

// Runs "ip <args>" in the current namespace; a failure is a test failure.
void run_ip(const std::string &args);

// A TCP listener on address:port that never accepts; connections complete into its queue.
tq::UniqueFd listen_tcp(const char *address, uint16_t port, int backlog = 16);

// A TCP listener whose accept queue is full, so the kernel drops further SYNs: a connect to it
// stays in progress, as to a host that does not answer.
class SilentListener {
 public:
  SilentListener(const char *address, uint16_t port);
  uint16_t port() const { return port_; }

 private:
  tq::UniqueFd listener_;
  tq::UniqueFd fillers_[2];
  uint16_t port_ = 0;
};

// The local port a bound socket got.
uint16_t local_port(int fd);

}  // namespace tqtest

#define TQ_NEED_NETNS()                                                             \
  do {                                                                              \
    if (!tqtest::netns_available()) GTEST_SKIP() << "network namespaces need root"; \
  } while (0)
