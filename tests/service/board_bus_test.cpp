// tqutil bus: a simulated board's bus (ubusd with tq and network), the board service published on
// a running ubusd, and call and list as the firmware's ubus CLI prints them; the ubus CLI and the
// library are the other callers.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/bus_programs.h"
#include "support/fixture.h"
#include "support/ubusd.h"
#include "tqutil/run_tool.h"

namespace {

namespace fs = std::filesystem;
using tqutil_test::tqutil;
using Background = tqtest::Program;

constexpr int kUnreachable = 3;

tqutil_test::Run run(const std::vector<std::string> &args) {
  tqutil_test::Run r;
  r.out = tqtest::run_program(args, r.status);
  return r;
}

tqutil_test::Run ubus(const std::string &socket, std::vector<std::string> args) {
  args.insert(args.begin(), {TQ_UBUS_CLI, "-s", socket});
  return run(args);
}

// Polls (up to 10 s, however loaded the machine) until ubus lists exactly `objects`.
bool listed(const std::string &socket, const std::string &objects) {
  for (int i = 0; i < 1000; ++i) {
    if (ubus(socket, {"list"}).out == objects) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Lines without their indentation: info --json and the bus indent differently.
std::string unindented(const std::string &text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);)
    out += line.substr(line.find_first_not_of(" \t") % line.size()) + "\n";
  return out;
}

// The library's bus call, on the board's socket.
struct LibraryCall {
  int status;
  std::string reply;
};
LibraryCall library_call(const std::string &root, const std::vector<std::string> &args) {
  setenv("TQ_UTILS_ROOT", root.c_str(), 1);
  char *reply = nullptr;
  const int status =
      tq_ubus_par_call(args[0].c_str(), args[1].c_str(), args.size() > 2 ? args[2].c_str() : nullptr, 5000, &reply);
  unsetenv("TQ_UTILS_ROOT");
  LibraryCall r{status, reply != nullptr ? std::string(reply) + "\n" : ""};
  std::free(reply);
  return r;
}

// tqutil exits with the bus status, but 2 and 3 are its own; the library's -1 here is Not found.
int tqutil_exit(int status) { return status == -1 ? 4 : status == 2 || status == 3 ? 64 + status : status; }

// Polls (up to `seconds`) until `ready` holds.
template <class Ready>
bool eventually(Ready ready, int seconds = 10) {
  for (int i = 0; i < seconds * 100; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ready();
}

size_t count_of(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class BusCommand : public testing::Test {
 protected:
  BusCommand() { fs::copy(fs::path(TQ_EXAMPLE_BOARDS) / "pk84", board.root(), fs::copy_options::recursive); }
  std::vector<std::string> on_board(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--root", board.root()});
    return tqutil_test::tqutil_command(args);
  }
  tqutil_test::Run mine(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--root", board.root()});
    return tqutil(args);
  }

  // bus publish in the background, its output and errors on one pipe, its pid in a file so the
  // test can signal it.
  std::unique_ptr<Background> publish() const {
    std::vector<std::string> args{"/bin/sh", "-c", "echo $$ > \"$0\"; exec \"$@\"", board.path("/tmp/publish.pid")};
    const auto command = on_board({"bus", "publish"});
    args.insert(args.end(), command.begin(), command.end());
    return std::make_unique<Background>(args, true);
  }
  // SIGTERM to the publish started above; everything it said, once it has exited.
  std::string terminate(Background &publish, int &status) const {
    const std::string pid_file = board.path("/tmp/publish.pid");
    EXPECT_TRUE(eventually([&] { return fs::exists(pid_file) && board.read("/tmp/publish.pid").size() > 1; }));
    kill(std::stoi(board.read("/tmp/publish.pid")), SIGTERM);
    return publish.finish(status);
  }
  // A stand-in tool that records each run's arguments (and its pid) in /tmp/NAME.log, then never ends.
  void hang_tool(const std::string &name) const {
    fs::remove(board.path("/sim-bin/" + name));
    board.write("/sim-bin/" + name,
                "#!/bin/sh\necho \"$$ $*\" >> " + board.path("/tmp/" + name + ".log") + "\nexec sleep 600\n", 0755);
  }
  std::string log_of(const std::string &name) const {
    return fs::exists(board.path("/tmp/" + name + ".log")) ? board.read("/tmp/" + name + ".log") : "";
  }

  tqtest::Board board;
  const std::string socket = board.path("/var/run/ubus/ubus.sock");
};

TEST_F(BusCommand, ServesTheBoardToUbusTqutilAndTheLibraryAlike) {
  Background serve(on_board({"bus", "serve"}));
  ASSERT_TRUE(listed(socket, "network\ntq\n"));
  EXPECT_EQ(mine({"bus", "list"}).out, "network\ntq\n");

  const bool link = mine({"cable", "wan"}).out == "wan: link up\n";
  const struct {
    std::vector<std::string> args;
    int status;  // the bus status; -1: no such object
    std::string out;
  } cases[] = {
      {{"tq", "get", "{\"name\":\"tethering\"}"}, 0, "{\n\t\"tethering\": true\n}\n"},
      {{"tq", "get", "{\"name\":\"flash_size_kib\"}"}, 0, "{\n\t\"flash_size_kib\": 16384\n}\n"},
      {{"tq", "get", "{\"name\":\"microsd\"}"}, 0, "{\n\t\"microsd\": null\n}\n"},
      {{"tq", "cable", "{\"which\":\"wan\"}"}, 0, std::string("{\n\t\"link\": ") + (link ? "true" : "false") + "\n}\n"},
      {{"tq", "port", "{\"role\":\"wan\"}"},
       0,
       "{\n\t\"type\": \"eth\",\n\t\"switch\": null,\n\t\"port\": \"eth1\"\n}\n"},
      {{"network", "reload"}, 0, ""},
      {{"tq", "get", "{\"name\":\"nope\"}"}, 4, "Command failed: ubus call tq get {\"name\":\"nope\"} (Not found)\n"},
      {{"tq", "get", "{\"name\":\"password\"}"},
       4,
       "Command failed: ubus call tq get {\"name\":\"password\"} (Not found)\n"},
      {{"tq", "get", "{\"name\":7}"}, 2, "Command failed: ubus call tq get {\"name\":7} (Invalid argument)\n"},
      {{"tq", "cable", "{\"which\":\"lan\"}"},
       2,
       "Command failed: ubus call tq cable {\"which\":\"lan\"} (Invalid argument)\n"},
      {{"tq", "nope"}, 3, "Command failed: ubus call tq nope (Method not found)\n"},
      {{"absent", "x"}, -1, "Command failed: Not found\n"},
      {{"tq", "get", "{bad"}, 12, "Command failed: ubus call tq get {bad (Parsing message data failed)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : ""));
    std::vector<std::string> args{"bus", "call"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = mine(args);
    EXPECT_EQ(r.status, tqutil_exit(c.status));
    EXPECT_EQ(c.status == 0 ? r.out : r.err, c.out);
    std::vector<std::string> cli{"call"};
    cli.insert(cli.end(), c.args.begin(), c.args.end());
    if (c.status != 2) {
      EXPECT_EQ(ubus(socket, cli).out, c.out);  // ubus adds its usage text to status 2
    }
    if (c.status == 12) continue;  // the library sends text that is no JSON object as no arguments
    const LibraryCall lib = library_call(board.root(), c.args);
    EXPECT_EQ(lib.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(lib.reply, c.out);
    }
  }

  // info carries every member info --json shows, absent ones as null, in the same order.
  const auto info = mine({"bus", "call", "tq", "info"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(ubus(socket, {"call", "tq", "info"}).out, info.out);
  EXPECT_EQ(library_call(board.root(), {"tq", "info"}).reply, info.out);
  EXPECT_EQ(unindented(info.out), unindented(mine({"info", "--json"}).out));
  EXPECT_NE(info.out.find("\t\"submodel\": null,\n"), std::string::npos) << info.out;
}

TEST_F(BusCommand, ServeRefusesALiveSocketAPathThatIsNoSocketAndTheFirmwaresOwnUnlessAsked) {
  EXPECT_EQ(tqutil({"bus", "serve"}).status, 2);
  EXPECT_EQ(mine({"bus", "serve", "--elsewhere"}).status, 2);
  {
    const tqtest::Ubusd bus(socket);
    ASSERT_TRUE(bus.ok());
    const auto second = mine({"bus", "serve"});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("a bus already answers there"), std::string::npos) << second.err;
    EXPECT_TRUE(tqtest::bus_answers(socket)) << "the running bus keeps its socket";
  }
  fs::remove(socket);
  board.write("/var/run/ubus/ubus.sock", "not a socket\n");
  const auto file = mine({"bus", "serve"});
  EXPECT_EQ(file.status, 1);
  EXPECT_NE(file.err.find("not a socket"), std::string::npos) << file.err;
  EXPECT_EQ(board.read("/var/run/ubus/ubus.sock"), "not a socket\n");
}

TEST_F(BusCommand, WithoutABusCallAndListSaySoWithTheirOwnStatus) {
  for (const auto &args : {std::vector<std::string>{"bus", "call", "tq", "info"}, {"bus", "list"}}) {
    const auto r = mine(args);
    EXPECT_EQ(r.status, kUnreachable) << args[1];
    EXPECT_EQ(r.err, "Failed to connect to ubus\n") << args[1];
  }
}

TEST_F(BusCommand, PublishesOnUbusdRefusesASecondCopyAndComesBackWhenUbusdRestarts) {
  auto bus = std::make_unique<tqtest::Ubusd>(socket);
  ASSERT_TRUE(bus->ok());
  const auto publish = this->publish();
  ASSERT_TRUE(listed(socket, "tq\n"));
  const auto second = mine({"bus", "publish"});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("tq is already on the bus"), std::string::npos) << second.err;

  bus.reset();
  EXPECT_FALSE(tqtest::bus_answers(socket));
  // Away for several of publish's watch intervals.
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  bus = std::make_unique<tqtest::Ubusd>(socket);
  ASSERT_TRUE(bus->ok());
  ASSERT_TRUE(listed(socket, "tq\n")) << "publish did not register tq again";
  EXPECT_EQ(ubus(socket, {"call", "tq", "get", "{\"name\":\"model\"}"}).out, "{\n\t\"model\": \"pk84\"\n}\n");
  EXPECT_EQ(library_call(board.root(), {"tq", "get", "{\"name\":\"model\"}"}).reply, "{\n\t\"model\": \"pk84\"\n}\n");

  int status = -1;
  const std::string said = terminate(*publish, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count_of(said, "went away"), 1U) << said;
  EXPECT_EQ(count_of(said, "registered again"), 1U) << said;
}

TEST_F(BusCommand, PublishStartedBeforeUbusdWaitsAndRegistersOnceItAnswers) {
  const auto publish = this->publish();
  EXPECT_TRUE(publish->said("tqutil bus: no bus answers on " + socket + " yet; registering when it does"));
  const tqtest::Ubusd bus(socket);
  ASSERT_TRUE(bus.ok());
  ASSERT_TRUE(listed(socket, "tq\n")) << "publish did not register tq once ubusd answered";
  EXPECT_EQ(ubus(socket, {"call", "tq", "get", "{\"name\":\"model\"}"}).out, "{\n\t\"model\": \"pk84\"\n}\n");
  int status = -1;
  terminate(*publish, status);
  EXPECT_EQ(status, 0);
}

// Only a short name is ever an argument: a call message past the documented size is refused,
// whether the call would be answered on the loop or held for the worker.
TEST_F(BusCommand, CallsOverTheArgumentSizeAreRefused) {
  const tqtest::Ubusd bus(socket);
  ASSERT_TRUE(bus.ok());
  const auto publish = this->publish();
  ASSERT_TRUE(listed(socket, "tq\n"));
  const struct {
    std::string args;
    bool refused;
  } cases[] = {
      {R"({"name":"model","pad":")" + std::string(400, 'x') + "\"}", false},
      {R"({"name":"model","pad":")" + std::string(600, 'x') + "\"}", true},
      {R"({"name":"firmware_url","pad":")" + std::string(600, 'x') + "\"}", true},
      {R"({"which":"wan","pad":")" + std::string(600, 'x') + "\"}", true},
  };
  for (const auto &c : cases) {
    const std::string method = c.args.find("which") != std::string::npos ? "cable" : "get";
    const auto r = ubus(socket, {"call", "tq", method, c.args});
    SCOPED_TRACE(c.args.substr(0, 30));
    EXPECT_EQ(r.out.find("(Invalid argument)") != std::string::npos, c.refused) << r.out;
  }
}

// Tools that never end (as if stuck on a hung driver) hold the worker, never the callers: past
// their 30 s the loop answers them with a time-out, their slots are free again at once, and work
// nobody waits for any more never runs.
TEST_F(BusCommand, CallersHeldPastTheirLimitAreTimedOutAndTheirWorkDropped) {
  for (const char *tool : {"fw_printenv", "ls", "ethtool"}) hang_tool(tool);
  const tqtest::Ubusd bus(socket);
  ASSERT_TRUE(bus.ok());
  const auto publish = this->publish();
  ASSERT_TRUE(listed(socket, "tq\n"));
  // Callers that would wait longer than the test may run: only publish can end their wait in time.
  const auto call = [&](const std::string &method, const std::string &args) {
    return std::make_unique<Background>(
        std::vector<std::string>{TQ_UBUS_CLI, "-s", socket, "-t", "300", "call", "tq", method, args}, true);
  };
  // Ahead in the worker's queue: info (three or four tools, each cut at the library's 10 s),
  // then firmware_url (one more). The cable callers behind them wait well over 30 s for their turn.
  const auto info = call("info", "{}");
  ASSERT_TRUE(eventually([&] { return !log_of("fw_printenv").empty() || !log_of("ls").empty(); }));
  const auto url = call("get", R"({"name":"firmware_url"})");
  std::this_thread::sleep_for(std::chrono::seconds(2));  // url is queued before the cable callers
  std::vector<std::unique_ptr<Background>> cable;
  for (int i = 0; i < 62; ++i) cable.push_back(call("cable", R"({"which":"wan"})"));
  // Every slot is taken: a caller is refused at once. A probe let in before the last cable caller
  // holds its slot until publish times it out, and that cable caller is refused instead.
  int admitted = 0;
  ASSERT_TRUE(eventually([&] {
    const bool refused =
        ubus(socket, {"-t", "1", "call", "tq", "cable", R"({"which":"wan"})"}).out.find("(Out of memory)") !=
        std::string::npos;
    admitted += refused ? 0 : 1;
    return refused;
  }));
  const std::string timed_out = R"(Command failed: ubus call tq cable {"which":"wan"} (Request timed out))"
                                "\n";
  const std::string refused = R"(Command failed: ubus call tq cable {"which":"wan"} (Out of memory))"
                              "\n";
  int refused_cable = 0;
  for (auto &caller : cable) {
    int status;
    const std::string said = caller->finish(status);
    EXPECT_TRUE(said == timed_out || said == refused) << said;
    refused_cable += said == refused ? 1 : 0;
  }
  EXPECT_EQ(refused_cable, admitted) << "cable callers refused although a slot was free";
  // Their slots are free while the worker is still busy: this call is held, and answered in turn.
  const auto after = call("get", R"({"name":"simo"})");
  int status;
  EXPECT_EQ(after->finish(status), "{\n\t\"simo\": false\n}\n");
  EXPECT_EQ(log_of("ethtool"), "") << "a cable check nobody waited for ran";
  info->finish(status);
  url->finish(status);
}

// Bytes the process's main thread (the bus loop) has read so far.
long long loop_bytes_read(const std::string &pid) {
  std::ifstream io("/proc/" + pid + "/task/" + pid + "/io");
  for (std::string key; io >> key;) {
    long long value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return -1;
}

// A large configuration package (here padded with comments; pending changes would do as well)
// costs the loop nothing: quick answers come from what a worker read, until the files change.
TEST_F(BusCommand, QuickAnswersReadNoConfigurationOnTheLoop) {
  const std::string padding = [] {
    std::string p;
    while (p.size() < 256 * 1024) p += "# " + std::string(60, 'p') + "\n";
    return p;
  }();
  const auto country = [&](const std::string &code) {
    fs::remove(board.path("/etc/config/board_special"));
    board.write("/etc/config/board_special",
                "config hardware 'hardware'\n\toption country_code '" + code + "'\n" + padding);
  };
  country("US");
  const tqtest::Ubusd bus(socket);
  ASSERT_TRUE(bus.ok());
  const auto publish = this->publish();
  ASSERT_TRUE(listed(socket, "tq\n"));
  const std::vector<std::string> get{"call", "tq", "get", R"({"name":"country_code"})"};
  ASSERT_EQ(ubus(socket, get).out, "{\n\t\"country_code\": \"US\"\n}\n");

  ASSERT_TRUE(eventually([&] { return fs::exists(board.path("/tmp/publish.pid")); }));
  const std::string pid = std::to_string(std::stoi(board.read("/tmp/publish.pid")));
  const long long before = loop_bytes_read(pid);
  ASSERT_GE(before, 0);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(ubus(socket, get).out, "{\n\t\"country_code\": \"US\"\n}\n");
    EXPECT_EQ(ubus(socket, {"call", "tq", "port", R"({"role":"wan"})"}).status, 0);
  }
  EXPECT_LT(loop_bytes_read(pid) - before, static_cast<long long>(padding.size()));

  country("DE");
  EXPECT_EQ(ubus(socket, get).out, "{\n\t\"country_code\": \"DE\"\n}\n");
  // The override folder counts as the reader counts it.
  board.write("/var/run/uci/board_special", "config hardware 'hardware'\n\toption country_code 'FR'\n");
  EXPECT_EQ(ubus(socket, get).out, "{\n\t\"country_code\": \"FR\"\n}\n");
}

// SIGTERM ends publish while a tool hangs, and the tool's processes with it.
TEST_F(BusCommand, TerminatingPublishEndsItAndItsToolWhileTheToolHangs) {
  hang_tool("ethtool");
  const tqtest::Ubusd bus(socket);
  ASSERT_TRUE(bus.ok());
  const auto publish = this->publish();
  ASSERT_TRUE(listed(socket, "tq\n"));
  // The caller gives up soon (ubus ends on SIGTERM only when its wait is over); the tool hangs on.
  Background cable({TQ_UBUS_CLI, "-s", socket, "-t", "3", "call", "tq", "cable", R"({"which":"wan"})"}, true);
  ASSERT_TRUE(eventually([&] { return !log_of("ethtool").empty(); }));
  const pid_t tool = std::stoi(log_of("ethtool"));
  int status = -1;
  terminate(*publish, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(eventually([&] { return !tqtest::process_running(tool); })) << "the hung tool outlived publish";
}

// A slow call (here one whose fw_printenv waits until the test lets it go) holds no quick caller,
// identical waiting calls share one run, and past the bound callers are refused at once.
// An idle service keeps no worker: it is started for a slow call and ends once nothing waits.
TEST_F(BusCommand, WorkersEndWhenIdleAndStartAgainForTheNextSlowCall) {
#ifdef TQ_TESTS_UNDER_EMULATOR
  GTEST_SKIP() << "the emulator's own threads are counted with the service's";
#endif
  const tqtest::Ubusd bus(socket);
  ASSERT_TRUE(bus.ok());
  auto published = publish();
  ASSERT_TRUE(listed(socket, "tq\n"));
  const std::string pid_file = board.path("/tmp/publish.pid");
  ASSERT_TRUE(eventually([&] { return fs::exists(pid_file) && board.read("/tmp/publish.pid").size() > 1; }));
  const std::string status_file = "/proc/" + std::to_string(std::stoi(board.read("/tmp/publish.pid"))) + "/status";
  const auto threads = [&] {
    std::ifstream in(status_file);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
  };
  EXPECT_EQ(threads(), 1);
  for (int round = 0; round < 2; ++round) {
    const auto info = ubus(socket, {"call", "tq", "info"});
    EXPECT_EQ(info.status, 0) << "round " << round;
    EXPECT_NE(info.out.find("\"model\": \"pk84\""), std::string::npos) << "round " << round;
    EXPECT_TRUE(eventually([&] { return threads() == 1; })) << "round " << round << ": " << threads() << " threads";
  }
  int status;
  terminate(*published, status);
  EXPECT_EQ(status, 0);
}

TEST_F(BusCommand, SlowCallsHoldNoQuickCallerAndWhatTheyHoldIsBounded) {
  const std::string release = board.path("/tmp/release");
  const std::string runs = board.path("/tmp/fw_printenv.runs");
  board.write("/sim-bin/fw_printenv",
              "#!/bin/sh\necho run >> " + runs + "\nwhile [ ! -e " + release + " ]; do sleep 0.02; done\n", 0755);
  const tqtest::Ubusd bus(socket);
  ASSERT_TRUE(bus.ok());
  Background publish(on_board({"bus", "publish"}), true);
  ASSERT_TRUE(listed(socket, "tq\n"));

  const auto run_count = [&] {
    const std::string log = fs::exists(runs) ? board.read("/tmp/fw_printenv.runs") : "";
    return std::count(log.begin(), log.end(), '\n');
  };
  const std::vector<std::string> slow_call{
      TQ_UBUS_CLI, "-s", socket, "call", "tq", "get", "{\"name\":\"firmware_url\"}"};
  board.write("/tmp/release", "");
  const std::string url =
      std::string("{\n\t\"firmware_url\": \"") + TQ_FIRMWARE_SERVER + "/firmware/pk84/release\"\n}\n";
  ASSERT_EQ(run(slow_call).out, url);
  const long per_call = run_count();
  ASSERT_GT(per_call, 0);
  fs::remove(release);

  // Each caller notes when it has its answer, so the test knows when the refused ones are done.
  constexpr int kCallers = 100, kHeld = 64;  // kHeld: the documented bound
  const std::string finished = board.path("/tmp/finished");
  std::string script;
  for (const std::string &a : slow_call) script += tqutil_test::shell_quoted(a) + " ";
  script += "; echo >> " + finished;
  std::vector<std::unique_ptr<Background>> slow;
  for (int i = 0; i < kCallers; ++i)
    slow.push_back(std::make_unique<Background>(std::vector<std::string>{"/bin/sh", "-c", script}, true));
  const auto finished_count = [&] {
    const std::string log = fs::exists(finished) ? board.read("/tmp/finished") : "";
    return std::count(log.begin(), log.end(), '\n');
  };
  // Up to 60 s, however loaded the machine: every caller past the bound is refused at once.
  for (int i = 0; i < 6000 && finished_count() < kCallers - kHeld; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(finished_count(), kCallers - kHeld);

  // Answered while the slow calls are still held.
  EXPECT_EQ(ubus(socket, {"call", "tq", "get", "{\"name\":\"model\"}"}).out, "{\n\t\"model\": \"pk84\"\n}\n");
  EXPECT_FALSE(fs::exists(release));

  board.write("/tmp/release", "");
  int answered = 0, refused = 0;
  for (auto &caller : slow) {
    int status;
    const std::string out = caller->finish(status);
    if (out == url)
      ++answered;
    else if (out == "Command failed: ubus call tq get {\"name\":\"firmware_url\"} (Out of memory)\n")
      ++refused;
    else
      ADD_FAILURE() << out;
  }
  EXPECT_EQ(answered, kHeld);
  EXPECT_EQ(refused, kCallers - kHeld);
  // The first caller's run, then one for everyone who waited behind it.
  EXPECT_LE(run_count() - per_call, 2 * per_call);
}

}  // namespace
