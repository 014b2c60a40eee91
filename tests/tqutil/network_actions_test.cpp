// network reload/restart on each board: through its init script or over the board's bus, the
// ubusd that `tqutil bus serve` starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "support/fixture.h"

// POSIX leaves this declaration to the program; it is passed to posix_spawn so that the server
// inherits the test's environment.
extern char **environ;

namespace {

namespace fs = std::filesystem;
using tqutil_test::BoardCopy;
using tqutil_test::on_example;
using Result = tqutil_test::Run;

// `tqutil bus serve` on a board, its answers logged to a file, stopped on destruction.
class BusServer {
 public:
  explicit BusServer(const tqtest::Board &board) : log_(board.path("/var/log/bus.log")) {
    fs::create_directories(fs::path(log_).parent_path());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = tqutil_test::tqutil_command({"--root", board.root(), "bus", "serve"});
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Up to 10 s, however loaded the machine: serve says so once its objects are registered.
    bool up = false;
    for (int i = 0; pid_ > 0 && i < 1000 && !up; ++i) {
      up = tqtest::read_file_at(log_).find("serving the bus on ") != std::string::npos;
      if (!up) usleep(10000);
    }
    EXPECT_TRUE(up) << "the bus did not come up";
  }
  ~BusServer() { stop(); }
  BusServer(const BusServer &) = delete;
  BusServer &operator=(const BusServer &) = delete;

  // The calls it answered, one line each.
  std::vector<std::string> calls() {
    // The server has to end before its log is read, so that the log is complete. It answers
    // nothing after this, so ask for the calls last.
    stop();
    std::vector<std::string> lines;
    std::istringstream text(tqtest::read_file_at(log_));
    for (std::string line; std::getline(text, line);)
      if (line.find(" -> ") != std::string::npos) lines.push_back(line);
    return lines;
  }

 private:
  // Runs from both calls() and the destructor; resetting the pid makes the second run do nothing.
  // The guard also matters because kill() with 0 or -1 addresses a whole group of processes
  // instead of one.
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::string log_;
  pid_t pid_ = -1;
};

// Each case gets a fresh copy, a script that logs its argument and a running bus, then checks both
// logs: the expected route was taken and the other one was left alone.
TEST(Board, NetworkActionsTakeTheModelsRoute) {
  // vy52 reloads through its init script and restarts over the bus; pk84 and kj43 use the bus for both.
  const struct {
    const char *board, *action;
    bool over_bus;
  } cases[] = {{"vy52", "reload", false},
               {"vy52", "restart", true},
               {"pk84", "reload", true},
               {"pk84", "restart", true},
               {"kj43", "reload", true}};
  for (const auto &c : cases) {
    const BoardCopy copy(c.board);
    const std::string script_log = copy.board().path("/var/log/network.log");
    // The script appends, so a second run would show up as a second line in the log.
    copy.board().write("/etc/init.d/network", "#!/bin/sh\necho \"$1\" >> " + script_log + "\n", 0755);
    BusServer bus(copy.board());
    const Result r = copy.run({"network", c.action});
    EXPECT_EQ(r.status, 0) << c.board << " " << c.action << ": " << r.err;
    EXPECT_EQ(r.out, std::string("network ") + c.action + ": done\n");
    // A restart over the bus is expected as a `network reload` call as well, so the action typed
    // and the call logged differ there.
    EXPECT_EQ(bus.calls(), c.over_bus ? std::vector<std::string>{"network reload -> 0"} : std::vector<std::string>{})
        << c.board << " " << c.action;
    EXPECT_EQ(fs::exists(script_log) ? tqtest::read_file_at(script_log) : "", c.over_bus ? "" : "reload\n")
        << c.board << " " << c.action;
  }
}

TEST(Board, FailedNetworkActionsExitOne) {
  const Result no_bus = on_example("pk84", {"network", "reload"});
  EXPECT_EQ(no_bus.status, 1);
  EXPECT_NE(no_bus.err.find("reload failed: no bus with a network object answered"), std::string::npos) << no_bus.err;
  const BoardCopy failing("vy52");
  failing.board().write("/etc/init.d/network", "#!/bin/sh\nexit 1\n", 0755);
  EXPECT_EQ(failing.run({"network", "reload"}).status, 1);
  EXPECT_EQ(on_example("vy52", {"network", "reload"}).status, 0) << "the board's own script succeeds";
}

// switch-reset says what it did: nothing where the model needs no reset, else which reset ran.
TEST(Board, SwitchResetSaysWhichResetRan) {
  const struct {
    const char *model;
    int swconfig_exit;
    const char *out;
    int status;
    const char *ran;  // swconfig's arguments, as it was called
  } cases[] = {{"pk84", 0, "no switch reset on this model (pk84): nothing done\n", 0, ""},
               {"dn32", 0, "Ethernet switch reset: swconfig dev switch0 set reset\n", 0, "dev switch0 set reset\n"},
               {"dn32", 1, "", 1, "dev switch0 set reset\n"}};
  for (const auto &c : cases) {
    const BoardCopy copy("pk84");
    const std::string log = copy.board().path("/swconfig.log");
    copy.board().write("/proc/tq-hw-info/model", std::string(c.model) + "\n");
    copy.board().write("/sim-bin/swconfig",
                       "#!/bin/sh\necho \"$*\" >> " + log + "\nexit " + std::to_string(c.swconfig_exit) + "\n", 0755);
    const Result r = copy.run({"switch-reset"});
    EXPECT_EQ(r.out, c.out) << c.model;
    EXPECT_EQ(r.status, c.status) << c.model << ": " << r.err;
    EXPECT_EQ(fs::exists(log) ? tqtest::read_file_at(log) : "", c.ran) << c.model;
  }
}

}  // namespace
