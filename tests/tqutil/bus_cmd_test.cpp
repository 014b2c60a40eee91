// tqutil bus: its own bus for a simulated board, the board service on a running bus, and call and
// list as the firmware's ubus CLI prints them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "run_tool.h"
#include "support/bus_programs.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;
using tqutil_test::tqutil;

#ifdef TQ_THIRD_PARTY_PREFIX
// Where a built ubus CLI and ubusd are found. When it is empty, the comparisons with the real
// programs are skipped.
const std::string kPrefix = TQ_THIRD_PARTY_PREFIX;
#else
const std::string kPrefix;
#endif

using Background = tqtest::Program;

// Runs a program to its end: exit status and output, standard error included.
tqutil_test::Run run(const std::vector<std::string> &args) {
  tqutil_test::Run r;
  // The status comes back through the reference argument. Both output streams are in out, so err
  // stays empty here.
  r.out = tqtest::run_program(args, r.status);
  return r;
}

// Tries 300 times at 10 ms intervals, so it gives up after about three seconds. It sees that the
// path exists, not that anything answers there.
bool wait_for(const std::string &path) {
  for (int i = 0; i < 300; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Gives each test its own copy of the pk84 board and the socket path inside it, so a server
// started by one test does not meet that of another.
class BusCommand : public testing::Test {
 protected:
  BusCommand() { fs::copy(fs::path(TQ_EXAMPLE_BOARDS) / "pk84", board.root(), fs::copy_options::recursive); }
  std::vector<std::string> on_board(std::vector<std::string> args) const {
    // --root has to come before the command word, so it goes in front of the arguments given.
    args.insert(args.begin(), {"--root", board.root()});
    return tqutil_test::tqutil_command(args);
  }

  tqtest::Board board;
  // Declared after board because members are initialised in order of declaration and this path is
  // taken from board.
  const std::string socket = board.path("/var/run/ubus/ubus.sock");
};

TEST_F(BusCommand, ServesTheBoardToUbusAndToItself) {
  // The server runs in the background for as long as this object lives, so it must stay in scope
  // for the calls below.
  Background serve(on_board({"bus", "serve"}));
  ASSERT_TRUE(wait_for(socket));
  const auto mine = tqutil({"--root", board.root(), "bus", "call", "tq", "info"});
  EXPECT_EQ(mine.status, 0) << mine.err;
  EXPECT_EQ(mine.out.rfind("{\n\t\"model\": \"pk84\",\n\t\"mac\": \"02:1a:2b:3c:4d:5e\",\n", 0), 0u) << mine.out;
  EXPECT_NE(mine.out.find("\t\t\"usb\": true,\n"), std::string::npos);
  EXPECT_NE(mine.out.find("\t\t\"flash_size_kib\": 16384,\n"), std::string::npos);
  EXPECT_NE(mine.out.find("\t\"sn\": \"a1b2c3d4e5f60718\",\n"), std::string::npos);
  EXPECT_EQ(tqutil({"--root", board.root(), "bus", "list"}).out, "network\ntq\n");

  // The expected link state is taken from the cable command, so the case below checks that the two
  // agree, not that the link is up.
  const bool link = tqutil({"--root", board.root(), "cable", "wan"}).out == "wan: link up\n";
  // status is the ubus status. For 0, out is the expected standard output; otherwise it is the
  // error text, whose closing words name the status, such as "Method not found" for 3.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"tq", "get", "{\"name\":\"tethering\"}"}, 0, "{\n\t\"tethering\": true\n}\n"},
      {{"tq", "get", "{\"name\":\"usb_port\"}"}, 0, "{\n\t\"usb_port\": \"1-1\"\n}\n"},
      {{"tq", "cable", "{\"which\":\"wan\"}"}, 0, std::string("{\n\t\"link\": ") + (link ? "true" : "false") + "\n}\n"},
      {{"tq", "port", "{\"role\":\"wan\"}"}, 0, "{\n\t\"type\": \"eth\",\n\t\"port\": \"eth1\"\n}\n"},
      {{"network", "reload"}, 0, ""},
      {{"tq", "get", "{\"name\":\"nope\"}"}, 4, "Command failed: ubus call tq get {\"name\":\"nope\"} (Not found)\n"},
      {{"tq", "cable", "{\"which\":\"lan\"}"},
       2,
       "Command failed: ubus call tq cable {\"which\":\"lan\"} (Invalid argument)\n"},
      {{"tq", "nope"}, 3, "Command failed: ubus call tq nope (Method not found)\n"},
      {{"absent", "x"}, 4, "Command failed: Not found\n"},
      {{"tq", "get", "{bad"}, 12, "Command failed: ubus call tq get {bad (Parsing message data failed)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::vector<std::string> args{"--root", board.root(), "bus", "call"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = tqutil(args);
    // tqutil exits 1 for every failed call, so the ubus status shows only in the message.
    EXPECT_EQ(r.status, c.status == 0 ? 0 : 1);
    EXPECT_EQ(c.status == 0 ? r.out : r.err, c.out);
    if (kPrefix.empty()) continue;
    std::vector<std::string> cli{kPrefix + "/bin/ubus", "-s", socket, "call"};
    cli.insert(cli.end(), c.args.begin(), c.args.end());
    // The same words go to the real CLI on the same socket. Its two streams arrive joined, so one
    // comparison serves success and failure alike.
    const auto real = run(cli);
    if (c.status != 2) {
      EXPECT_EQ(real.out, c.out);  // ubus adds its usage text to status 2
    }
  }
  // The skip stands after the loop so that tqutil's own answers are checked even without the CLI.
  if (kPrefix.empty()) GTEST_SKIP() << "no ubus CLI built (scripts/build-third-party makes one)";
  EXPECT_EQ(run({kPrefix + "/bin/ubus", "-s", socket, "call", "tq", "info"}).out, mine.out);
  EXPECT_EQ(run({kPrefix + "/bin/ubus", "-s", socket, "list"}).out, "network\ntq\n");
}

TEST_F(BusCommand, ServeRefusesALiveSocketAndTheFirmwaresOwnUnlessAsked) {
  // Both of these are wrong requests and exit 2: one gives no root, the other an unknown option. A
  // socket already in use is a failure of the attempt and exits 1.
  EXPECT_EQ(tqutil({"bus", "serve"}).status, 2);
  EXPECT_EQ(tqutil({"--root", board.root(), "bus", "serve", "--elsewhere"}).status, 2);
  Background serve(on_board({"bus", "serve"}));
  ASSERT_TRUE(wait_for(socket));
  const auto second = tqutil({"--root", board.root(), "bus", "serve"});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("a bus already answers there"), std::string::npos) << second.err;
  // The first server must still answer after the second was turned away.
  EXPECT_EQ(tqutil({"--root", board.root(), "bus", "call", "network", "restart"}).status, 0);
}

TEST_F(BusCommand, PublishesTheBoardOnTheFirmwaresBus) {
  if (kPrefix.empty()) GTEST_SKIP() << "no ubusd built (scripts/build-third-party makes one)";
  // The socket can be created only in a folder that exists; an existing folder is no error.
  fs::create_directories(fs::path(socket).parent_path());
  Background ubusd({kPrefix + "/sbin/ubusd", "-s", socket});
  ASSERT_TRUE(wait_for(socket));
  EXPECT_EQ(tqutil({"--root", board.root(), "bus", "serve"}).status, 1);  // ubusd's socket is live
  Background publish(on_board({"bus", "publish"}));
  // ubusd's socket is there before the board service has registered, so waiting for the file is
  // not enough. The list is polled up to 200 times, and must hold tq alone: publish adds no
  // network object, unlike serve.
  bool listed = false;
  for (int i = 0; i < 200 && !listed; ++i) {
    listed = run({kPrefix + "/bin/ubus", "-s", socket, "list"}).out == "tq\n";
    if (!listed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(listed);
  EXPECT_EQ(run({kPrefix + "/bin/ubus", "-s", socket, "call", "tq", "get", "{\"name\":\"model\"}"}).out,
            "{\n\t\"model\": \"pk84\"\n}\n");
  // tqutil reaches its published object through the real ubusd here.
  const auto mine = tqutil({"--root", board.root(), "bus", "call", "tq", "cable", "{\"which\":\"usbwan\"}"});
  EXPECT_EQ(mine.out, "{\n\t\"link\": false\n}\n");
}

}  // namespace
