// A bus server on a board's socket, served from a thread while a test runs. Link the test
// family with tq-bus-server.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bus/bus_wire.h"
#include "bus/server/bus_server.h"
#include "support/fixture.h"

// Tests of the host transport's own behaviour skip in a build whose bus calls go through libubus
// (the test family defines TQ_BUS_OVER_UBUS then); tests of what any bus client does need no skip.
#ifdef TQ_BUS_OVER_UBUS
#define SKIP_WITHOUT_HOST_BUS() GTEST_SKIP() << "bus calls go through libubus in this build"
#else
#define SKIP_WITHOUT_HOST_BUS() (void)0
#endif

namespace tqtest {

class BusServer {
 public:
  explicit BusServer(const Board &board);
  ~BusServer();
  BusServer(const BusServer &) = delete;
  BusServer &operator=(const BusServer &) = delete;

  // A method answering `status`, with the data of `reply_json` (an object) when given, after
  // `delay_ms`. Register before start().
  void add(const std::string &object, const std::string &method, int status = 0, const char *reply_json = nullptr,
           int delay_ms = 0);
  void add(const std::string &object, const std::string &method, tq::bus::Server::Method handler, bool quick = false);
  void start();

  // Every invoke that reached a method, as "object method {compact arguments}".
  std::vector<std::string> calls() const;

 private:
  std::string socket_;
  tq::bus::Server server_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// A scripted bus for faults no sound server makes: takes one connection, sends the hello and runs
// `script` on it in a thread.
class BusPeer {
 public:
  BusPeer(const Board &board, std::function<void(int fd)> script);
  ~BusPeer();
  BusPeer(const BusPeer &) = delete;
  BusPeer &operator=(const BusPeer &) = delete;

  // Reads a lookup and answers it: object id 0x1000 found.
  static void answer_lookup(int fd);
  // Reads the invoke; its sequence number and the object id.
  static tq::bus::Message read_invoke(int fd);

 private:
  std::string path_;
  int listener_ = -1;
  std::thread thread_;
};

}  // namespace tqtest
