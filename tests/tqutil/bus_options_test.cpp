// tqutil bus as ubus is used: another socket (-s), a time limit (-t), and what a missing tool and a
// missing bus answer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "run_tool.h"
#include "support/bus_programs.h"
#include "support/fixture.h"
#include "support/ubusd.h"

namespace {

namespace fs = std::filesystem;
using Result = tqutil_test::Run;

// Polls (up to 10 s, however loaded the machine) until `tq` is on the bus.
bool tq_listed(const std::string &socket) {
  for (int i = 0; i < 1000; ++i) {
    int status;
    if (tqtest::ubus_cli(socket, {"list"}, status) == "tq\n") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A bus on a socket outside the board, with the board's tq published there through -s.
class BusOnItsOwnSocket : public testing::Test {
 protected:
  BusOnItsOwnSocket() : copy("pk84") {}
  Result tqutil(std::vector<std::string> args) const { return tqutil_test::run_program(command(std::move(args))); }
  std::vector<std::string> command(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--root", copy.board().root()});
    return tqutil_test::tqutil_command_with_path(copy.board().path("/sim-bin") + ":/bin:/usr/bin", args);
  }

  tqutil_test::BoardCopy copy;
  const tqtest::Board elsewhere;
  const std::string socket = elsewhere.path("/bus.sock");
};

TEST_F(BusOnItsOwnSocket, CallListAndPublishTakeTheSocketAndTheLimit) {
  // fw_printenv waits until released, so that the firmware address outlasts a short limit.
  const std::string release = copy.board().path("/tmp/release");
  copy.board().write("/sim-bin/fw_printenv", "#!/bin/sh\nwhile [ ! -e " + release + " ]; do sleep 0.02; done\n", 0755);
  fs::remove(copy.board().path("/sim-bin/ethtool"));
  const tqtest::Ubusd bus(socket);
  ASSERT_TRUE(bus.ok());
  tqtest::Program publish(command({"bus", "-s", socket, "publish"}), true);
  ASSERT_TRUE(tq_listed(socket));
  EXPECT_EQ(tqutil({"bus", "-s", socket, "list"}).out, "tq\n");
  // Not on the board's socket, where no bus answers.
  EXPECT_EQ(tqutil({"bus", "list"}).status, 3);

  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;  // standard output, or standard error when it fails
  } cases[] = {
      {{"-s", socket, "call", "tq", "get", R"({"name":"model"})"}, 0, "{\n\t\"model\": \"pk84\"\n}\n"},
      {{"-t", "5", "-s", socket, "call", "tq", "port", R"({"role":"wan"})"},
       0,
       "{\n\t\"type\": \"eth\",\n\t\"switch\": null,\n\t\"port\": \"eth1\"\n}\n"},
      // without ethtool the bus cannot tell either, and says what is missing
      {{"-s", socket, "call", "tq", "cable", R"({"which":"wan"})"},
       0,
       "{\n\t\"link\": null,\n\t\"missing\": \"ethtool\"\n}\n"},
      {{"-s", socket, "call", "absent", "x"}, 4, "Command failed: Not found\n"},
      {{"-s", socket, "call", "tq", "nope"}, 67, "Command failed: ubus call tq nope (Method not found)\n"},
      {{"-s", socket, "call", "tq", "cable", R"({"which":"lan"})"},
       66,
       "Command failed: ubus call tq cable {\"which\":\"lan\"} (Invalid argument)\n"},
      {{"-s", socket, "call", "tq", "get", "{bad"},
       12,
       "Command failed: ubus call tq get {bad (Parsing message data failed)\n"},
      // last on this bus: the worker stays held until the test releases it
      {{"-s", socket, "-t", "1", "call", "tq", "get", R"({"name":"firmware_url"})"},
       7,
       "Command failed: ubus call tq get {\"name\":\"firmware_url\"} (Request timed out)\n"},
      {{"-s", elsewhere.path("/no-bus.sock"), "call", "tq", "info"}, 3, "Failed to connect to ubus\n"},
      {{"-t", "soon", "call", "tq", "info"}, 2, ""},
      {{"-s"}, 2, ""},
      {{"-s", socket, "serve"}, 2, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args{"bus"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = tqutil(args);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 2) {
      EXPECT_NE(r.err.find("tqutil bus: "), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(c.status == 0 ? r.out : r.err, c.out);
    }
  }
  copy.board().write("/tmp/release", "");
}

}  // namespace
