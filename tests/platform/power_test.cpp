#include <dirent.h>
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform_board.h"
#include "support/fixture.h"
#include "write_recorder.h"

namespace {

using namespace std::chrono_literals;
using tqtest::Models;
using Calls = std::vector<std::string>;

const char *const kGpioLines[] = {"usb_power", "lte_power", "gpio0", "cellular_reset", "lte_reset", "pci_power",
                                  "modem/reset"};
const char kPciRemove[] = "/sys/bus/pci/devices/0001:01:00.0/remove";
const char kPciRescan[] = "/sys/bus/pci/devices/0001:00:00.0/rescan";

// A board whose GPIO value files and PCI files are recorded; any other file written there
// shows up as a regular file.
struct PowerBoard {
  tqtest::Board board;
  tqtest::WriteRecorder recorder;

  explicit PowerBoard(const std::string &model, const std::string &usb_reset = "") {
    tqtest::set_model(board, model);
    if (!usb_reset.empty()) board.hw("usb-reset", usb_reset + "\n");
    for (const char *line : kGpioLines) {
      board.mkdir("/sys/class/gpio/" + std::string(line));
      recorder.watch(board.path("/sys/class/gpio/" + std::string(line) + "/value"));
    }
    board.mkdir("/sys/bus/pci/devices/0001:01:00.0");
    board.mkdir("/sys/bus/pci/devices/0001:00:00.0");
    recorder.watch(board.path(kPciRemove));
    recorder.watch(board.path(kPciRescan));
  }

  // The result is checked in the child that ran the call.
  void run(unsigned int pause, int expected) {
    tqtest::on_board(board, [&] { EXPECT_EQ(platform_downup_usb_power(0, pause), expected); });
  }

  // The writes as "<path under the root>=<text>".
  Calls writes() const {
    Calls out;
    for (const auto &w : recorder.writes()) out.push_back(w.path.substr(board.root().size()) + "=" + w.text);
    return out;
  }

  std::chrono::steady_clock::duration gap() const {
    const auto w = recorder.writes();
    return w.size() == 2 ? w[1].at - w[0].at : std::chrono::steady_clock::duration::min();
  }
};

std::string gpio(const std::string &line, const char *value) {
  return "/sys/class/gpio/" + line + "/value=" + value + "\n";
}

TEST(PowerCycle, DescribedLineWithPause) {
  PowerBoard b("pk84", "usb_power,1");
  b.run(3, 0);
  EXPECT_EQ(b.writes(), (Calls{gpio("usb_power", "0"), gpio("usb_power", "1")}));
  EXPECT_GE(b.gap(), 3s);
  EXPECT_LT(b.gap(), 4500ms);
}

TEST(PowerCycle, DescriptionsWinOrFail) {
  struct Case {
    std::string model, description;
    int result;
    Calls writes;
  };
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
  }
}

TEST(PowerCycle, ModelTable) {
  struct Row {
    Models models;
    Calls writes;
  };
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
      b.run(0, row.writes.empty() ? -1 : 0);
      EXPECT_EQ(b.writes(), row.writes);
    }
  }
}

TEST(PowerCycle, PauseOnTheModelPath) {
  PowerBoard b("pk82");
  b.run(3, 0);
  EXPECT_GE(b.gap(), 3s);
  EXPECT_LT(b.gap(), 4500ms);
}

TEST(PowerCycle, ModemResetLinesHoldFourTenthsWhateverThePause) {
  for (const char *model : {"dn33", "dn37v2"}) {
    SCOPED_TRACE(model);
    PowerBoard b(model);
    b.run(5, 0);
    EXPECT_GE(b.gap(), 400ms);
    EXPECT_LT(b.gap(), 2s);
  }
}

TEST(PowerCycle, PciModemIsRemovedAndRescanned) {
  for (const auto &[model, node] : std::vector<std::pair<std::string, std::string>>{
           {"dn38", "/dev/mhi_DUN"}, {"dn34", "/dev/mhi_BHI"}, {"dn38", "/dev/mhi_BHI"}}) {
    SCOPED_TRACE(model + " " + node);
    PowerBoard b(model);
    b.board.write(node, "");
    b.run(1, 0);
    EXPECT_EQ(b.writes(), (Calls{std::string(kPciRemove) + "=1\n", std::string(kPciRescan) + "=1\n"}));
    EXPECT_GE(b.gap(), 1s);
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
    board.tool("ssdk_sh", "n=$(cat '" + count + "' 2>/dev/null || echo 0); n=$((n+1)); echo $n > '" + count +
                              "'; [ $n -ne 2 ]");
    tqtest::on_board(board, [] { EXPECT_EQ(platform_reset_ethernet_switch(), -1); });
    EXPECT_EQ(board.calls(), (Calls{"ssdk_sh debug phy set 2 0 0x840", "ssdk_sh debug phy set 3 0 0x840"}));
  }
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
