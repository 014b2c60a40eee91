#include <dirent.h>
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "platform_board.h"
#include "support/fixture.h"
#include "write_recorder.h"

namespace {

// The pauses the library asks for on the thread that records them, in nanoseconds: its waits,
// counted as asked, whatever the machine's load makes of them.
thread_local std::vector<long long> *asked_sleeps = nullptr;

}  // namespace

// Takes the place of the C library's nanosleep in this program. A thread whose `asked_sleeps` is
// null, such as a recorder thread, sleeps without being recorded. The sleep is still carried out,
// because the gap checks need real time to pass.
extern "C" int nanosleep(const timespec *request, timespec *remaining) {
  if (asked_sleeps != nullptr && request != nullptr)
    asked_sleeps->push_back(static_cast<long long>(request->tv_sec) * 1000000000LL + request->tv_nsec);
  // Flags of 0 make the request relative. clock_nanosleep returns the error number itself, so it
  // is turned into the -1 and errno that callers of nanosleep expect.
  const int error = clock_nanosleep(CLOCK_REALTIME, 0, request, remaining);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

namespace {

using namespace std::chrono_literals;
using tqtest::Models;
using Calls = std::vector<std::string>;

// A line that a test expects writes on must be listed here: the constructor makes its folder and
// run() watches its value file. An entry may contain a slash, which gives a nested folder.
const char *const kGpioLines[] = {"usb_power", "lte_power", "gpio0",      "cellular_reset",
                                  "lte_reset", "pci_power", "modem/reset"};
const char kPciRemove[] = "/sys/bus/pci/devices/0001:01:00.0/remove";
const char kPciRescan[] = "/sys/bus/pci/devices/0001:00:00.0/rescan";

// A board whose GPIO value files and PCI files are recorded; any other file written there
// shows up as a regular file. The recorder's threads run in the child that makes the call (no fork
// while threads run); the child hands the writes back as lines of a file.
struct PowerBoard {
  using Clock = std::chrono::steady_clock;
  // The time is kept as a duration since the steady clock's epoch because it crosses from the
  // child as a plain count; only differences between two of them are used.
  struct Write {
    std::string line;  // "<path under the root>=<text>"
    Clock::duration at;
  };

  tqtest::Board board;
  std::vector<Write> recorded;
  std::vector<std::chrono::nanoseconds> pauses;  // as the library asked for them

  // With an empty `usb_reset` no such node is written, which leaves the choice to the model. The
  // folders have to exist before run(), since watch() makes its FIFOs inside them.
  explicit PowerBoard(const std::string &model, const std::string &usb_reset = "") {
    tqtest::set_model(board, model);
    if (!usb_reset.empty()) board.hw("usb-reset", usb_reset + "\n");
    for (const char *line : kGpioLines) board.mkdir("/sys/class/gpio/" + std::string(line));
    board.mkdir("/sys/bus/pci/devices/0001:01:00.0");
    board.mkdir("/sys/bus/pci/devices/0001:00:00.0");
  }

  // The result is checked in the child that ran the call.
  void run(unsigned int pause, int expected) {
    // Use a new PowerBoard for each call: the recorder leaves its FIFOs in place, and watch()
    // gives up on a path that already exists.
    const std::string log = board.path("/.writes"), sleeps_log = board.path("/.sleeps");
    tqtest::on_board(board, [&] {
      std::vector<std::string> watched;
      for (const char *line : kGpioLines) watched.push_back("/sys/class/gpio/" + std::string(line) + "/value");
      watched.push_back(kPciRemove);
      watched.push_back(kPciRescan);
      std::string out;
      {
        tqtest::WriteRecorder recorder;
        for (const auto &path : watched) recorder.watch(board.path(path));
        std::vector<long long> sleeps;
        // Set only around the call under test, and cleared before `sleeps` goes out of scope so
        // that no later sleep writes through a dangling pointer.
        asked_sleeps = &sleeps;
        EXPECT_EQ(platform_downup_usb_power(0, pause), expected);
        asked_sleeps = nullptr;
        std::string asked;
        for (const long long ns : sleeps) asked += std::to_string(ns) + "\n";
        tqtest::write_file_at(sleeps_log, asked);
        for (const auto &w : recorder.writes()) {
          const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(w.at.time_since_epoch()).count();
          // Gives rows such as "1234 /sys/class/gpio/gpio0/value=1". No newline is added because
          // the recorded text carries the one from the write.
          out += std::to_string(ns) + " " + w.path.substr(board.root().size()) + "=" + w.text;
        }
      }
      tqtest::write_file_at(log, out);
    });
    recorded.clear();
    std::istringstream in(tqtest::read_file_at(log));
    for (std::string row; std::getline(in, row);) {
      const size_t blank = row.find(' ');
      // Only the first blank separates time from line, so later blanks stay in the line. getline
      // removed the newline; it is put back to match what gpio() builds.
      recorded.push_back({row.substr(blank + 1) + "\n", std::chrono::nanoseconds(std::stoll(row.substr(0, blank)))});
    }
    pauses.clear();
    std::istringstream asked(tqtest::read_file_at(sleeps_log));
    for (std::string row; std::getline(asked, row);) pauses.emplace_back(std::stoll(row));
  }

  Calls writes() const {
    Calls out;
    for (const auto &w : recorded) out.push_back(w.line);
    return out;
  }

  // Unless there are exactly two writes the result is the smallest duration, so a lower-bound
  // check fails instead of indexing past the end.
  Clock::duration gap() const {
    return recorded.size() == 2 ? recorded[1].at - recorded[0].at : Clock::duration::min();
  }
};

std::string gpio(const std::string &line, const char *value) {
  return "/sys/class/gpio/" + line + "/value=" + value + "\n";
}

TEST(PowerCycle, DescribedLineWithPause) {
  PowerBoard b("pk84", "usb_power,1");
  b.run(3, 0);
  EXPECT_EQ(b.writes(), (Calls{gpio("usb_power", "0"), gpio("usb_power", "1")}));
  EXPECT_EQ(b.pauses, (std::vector<std::chrono::nanoseconds>{3s}));
  EXPECT_GE(b.gap(), 2950ms);  // the recorder may see the first write a little late
}

TEST(PowerCycle, DescriptionsWinOrFail) {
  struct Case {
    std::string model, description;
    int result;
    Calls writes;
  };
  // The digit after the comma is the level the line ends at: "gpio0,0" writes 1 then 0, and
  // "usb_power,1" writes 0 then 1. "10" acts like 1, while 2 is refused. The refused rows use
  // pk84, which has a line of its own in the model table, so -1 with no writes shows that a bad
  // description does not fall back to the table.
  const std::vector<Case> cases = {
      {"pk84", "modem/reset,0", 0, {gpio("modem/reset", "1"), gpio("modem/reset", "0")}},
      {"pk84", "usb_power,10", 0, {gpio("usb_power", "0"), gpio("usb_power", "1")}},
      {"dn33", "lte_power,1", 0, {gpio("lte_power", "0"), gpio("lte_power", "1")}},  // wins over the table
      {"", "gpio0,0", 0, {gpio("gpio0", "1"), gpio("gpio0", "0")}},
      {"pk84", "usb_power,2", -1, {}},
      {"pk84", "USB_power,1", -1, {}},
      {"pk84", "usb_power", -1, {}},
      {"pk84", "usb power,1", -1, {}},
      {"pk84", ",1", -1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.model + " '" + c.description + "'");
    PowerBoard b(c.model, c.description);
    b.run(0, c.result);
    EXPECT_EQ(b.writes(), c.writes);
    // Even a zero-length nanosleep would be recorded, so a pause of 0 must skip the sleep
    // altogether.
    EXPECT_TRUE(b.pauses.empty()) << "no pause was asked for";
  }
}

TEST(PowerCycle, ModelTable) {
  struct Row {
    Models models;
    Calls writes;
  };
  // Model codes match whole and by case: "DN37" and "dn37v3" get nothing although "dn37" has a
  // row.
  const std::vector<Row> rows = {
      {{"dn37", "jq62"}, {gpio("lte_power", "0"), gpio("lte_power", "1")}},
      {{"dn35"}, {gpio("gpio0", "1"), gpio("gpio0", "0")}},
      {{"dn33"}, {gpio("cellular_reset", "1"), gpio("cellular_reset", "0")}},
      {{"dn37v2"}, {gpio("lte_reset", "1"), gpio("lte_reset", "0")}},
      {{"hw31", "hw32", "qr11", "pk90", "pk84", "pk82", "dn34", "dn38"},
       {gpio("usb_power", "0"), gpio("usb_power", "1")}},
      {{"dn36"}, {gpio("pci_power", "0"), gpio("pci_power", "1")}},
      {{"pk83", "DN37", "dn37v3"}, {}},
      {{""}, {}},
  };
  for (const Row &row : rows) {
    for (const std::string &model : row.models) {
      SCOPED_TRACE("model '" + model + "'");
      PowerBoard b(model);
      // An empty list of writes stands for a model without a power line, for which the call must
      // fail.
      b.run(0, row.writes.empty() ? -1 : 0);
      EXPECT_EQ(b.writes(), row.writes);
    }
  }
}

TEST(PowerCycle, PauseOnTheModelPath) {
  PowerBoard b("pk82");
  b.run(3, 0);
  EXPECT_EQ(b.pauses, (std::vector<std::chrono::nanoseconds>{3s}));
  EXPECT_GE(b.gap(), 2950ms);  // the recorder may see the first write a little late
}

// The call asks for 5 s, yet a single 400 ms sleep is expected. The 380 ms bound leaves 20 ms for
// the first write being timestamped late.
TEST(PowerCycle, ModemResetLinesHoldFourTenthsWhateverThePause) {
  for (const char *model : {"dn33", "dn37v2"}) {
    SCOPED_TRACE(model);
    PowerBoard b(model);
    b.run(5, 0);
    EXPECT_EQ(b.pauses, (std::vector<std::chrono::nanoseconds>{400ms}));
    EXPECT_GE(b.gap(), 380ms);
  }
}

// The device node decides the path: ModelTable runs the same two models without it and they switch
// usb_power. Here the pause falls between remove and rescan.
TEST(PowerCycle, PciModemIsRemovedAndRescanned) {
  for (const auto &[model, node] : std::vector<std::pair<std::string, std::string>>{
           {"dn38", "/dev/mhi_DUN"}, {"dn34", "/dev/mhi_BHI"}, {"dn38", "/dev/mhi_BHI"}}) {
    SCOPED_TRACE(model + " " + node);
    PowerBoard b(model);
    b.board.write(node, "");
    b.run(1, 0);
    EXPECT_EQ(b.writes(), (Calls{std::string(kPciRemove) + "=1\n", std::string(kPciRescan) + "=1\n"}));
    EXPECT_EQ(b.pauses, (std::vector<std::chrono::nanoseconds>{1s}));
    EXPECT_GE(b.gap(), 950ms);
  }
  PowerBoard b("pk84");  // only the two PCI models look for the modem there
  b.board.write("/dev/mhi_DUN", "");
  b.run(0, 0);
  EXPECT_EQ(b.writes(), (Calls{gpio("usb_power", "0"), gpio("usb_power", "1")}));
}

TEST(SwitchReset, ModelTable) {
  const Calls swconfig = {"swconfig dev switch0 set reset"};
  const Calls ssdk = {"ssdk_sh debug phy set 2 0 0x840",  "ssdk_sh debug phy set 3 0 0x840",
                      "ssdk_sh debug phy set 4 0 0x840",  "ssdk_sh debug phy set 2 0 0x1240",
                      "ssdk_sh debug phy set 3 0 0x1240", "ssdk_sh debug phy set 4 0 0x1240"};
  struct Row {
    Models models;
    Calls calls;
  };
  // Both tools are installed for each model, so a call to the wrong one would show in the log.
  // Unlike the power call, a model with no entry succeeds and runs nothing.
  const std::vector<Row> rows = {
      {{"zd23", "zd24", "dn36", "dn37", "zd21", "wz72", "fu26", "zd22", "jq62", "dn35", "dn32", "ty12", "pk86-v2",
        "fu22", "pk89"},
       swconfig},
      {{"kj41", "fu21", "qr12", "kj42"}, ssdk},
      {{"pk84", "KJ41", "ZD23"}, {}},
      {{""}, {}},
  };
  for (const Row &row : rows) {
    for (const std::string &model : row.models) {
      SCOPED_TRACE("model '" + model + "'");
      tqtest::Board board;
      tqtest::set_model(board, model);
      board.tool("swconfig");
      board.tool("ssdk_sh");
      tqtest::on_board(board, [] { EXPECT_EQ(platform_reset_ethernet_switch(), 0); });
      EXPECT_EQ(board.calls(), row.calls);
    }
  }
}

TEST(SwitchReset, FailingRunStopsTheSequence) {
  {
    tqtest::Board board;
    tqtest::set_model(board, "kj41");
    const std::string count = board.path("/count");
    // Each run is a new shell, so the count is kept in a file. Run 1 stores 1 and succeeds, run 2
    // stores 2 and fails, and a run 3 would succeed again and appear in the log if the sequence
    // went on.
    board.tool("ssdk_sh",
               "n=$(cat '" + count + "' 2>/dev/null || echo 0); n=$((n+1)); echo $n > '" + count + "'; [ $n -ne 2 ]");
    tqtest::on_board(board, [] { EXPECT_EQ(platform_reset_ethernet_switch(), -1); });
    EXPECT_EQ(board.calls(), (Calls{"ssdk_sh debug phy set 2 0 0x840", "ssdk_sh debug phy set 3 0 0x840"}));
  }
  // A tool that exits non-zero and one killed by a signal must both give -1, with no second
  // attempt.
  for (const std::string body : {"exit 1", "kill -9 $$"}) {
    SCOPED_TRACE(body);
    tqtest::Board board;
    tqtest::set_model(board, "zd23");
    board.tool("swconfig", body);
    tqtest::on_board(board, [] { EXPECT_EQ(platform_reset_ethernet_switch(), -1); });
    EXPECT_EQ(board.calls(), Calls{"swconfig dev switch0 set reset"});
  }
  tqtest::Board board;  // no tool at all
  tqtest::set_model(board, "qr12");
  tqtest::on_board(board, [] { EXPECT_EQ(platform_reset_ethernet_switch(), -1); });
}

}  // namespace
