/*
 * Checks which interface name get_device_secondwan_port chooses from an override, a VLAN rule and
 * a table of models. The tests lay out a board and mostly ask through second_wan_on, which makes
 * the call in a child process and brings back the return code and the name. Asking twice about one
 * board therefore starts without a cached model both times.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <string>

#include "support/fixture.h"

namespace {

struct Answer {
  int result;
  std::string port;
};

Answer second_wan_on(const tqtest::Board &board) {
  // The answer crosses the process boundary through a file, as the model cache needs a child.
  tqtest::on_board(board, [&] {
    char buf[32] = {};
    const int result = get_device_secondwan_port(buf, sizeof buf);
    tqtest::write_file_at(board.path("/answer"), std::to_string(result) + " " + buf);
  });
  const std::string text = board.read("/answer");
  // Splits at the first blank. "0 eth1" gives 0 and eth1, while a failure writes "-2 " and gives
  // -2 with an empty port.
  const size_t blank = text.find(' ');
  return {std::stoi(text.substr(0, blank)), text.substr(blank + 1)};
}

void set_model(const tqtest::Board &board, const char *model) {
  if (model != nullptr) board.hw("model", std::string(model) + "\n");
}

// A result of -2 goes with models outside the table and with no model at all. Names match as a
// whole: dn37v2 has an entry but dn37 has none.
TEST(SecondWanPort, ModelTable) {
  struct Case {
    const char *model;
    int result;
    const char *port;
  } cases[] = {
      {"dn38", 0, "eth1"},   {"vy51", 0, "eth1"},   {"pk90", 0, "lan1"}, {"vy55", 0, "lan1"},
      {"dn37v2", 0, "eth0"}, {"pk89", 0, "eth0.2"}, {"wz71", 0, "lan"},  {"vy52", 0, "eth1.2"},
      {"kj43", 0, "eth1.3"}, {"pk84", -2, ""},      {"dn37", -2, ""},    {nullptr, -2, ""},
  };
  for (const Case &c : cases) {
    tqtest::Board board;
    set_model(board, c.model);
    // A switch device without a VLAN section must not yield a name, so the table still decides.
    board.uci("board_special", "config switch 'switch'\n\toption device 'switch0'\n");
    const Answer a = second_wan_on(board);
    EXPECT_EQ(a.result, c.result) << (c.model ? c.model : "no model");
    EXPECT_EQ(a.port, c.port) << (c.model ? c.model : "no model");
  }
}

// The name is the switch device, a dot and the VLAN number: switch0 and 3 give switch0.3. It beats
// the table, as pk90 would otherwise answer lan1, and also works without a model.
TEST(SecondWanPort, VlanRuleAndOverrideOrder) {
  const char *network = "config switch_vlan 'vlan_secondwan'\n\toption vlan '3'\n";
  for (const char *model : {"pk84", "pk90", static_cast<const char *>(nullptr)}) {
    tqtest::Board board;
    set_model(board, model);
    board.uci("network", network);
    board.uci("board_special", "config switch 'switch'\n\toption device 'switch0'\n");
    const Answer vlan = second_wan_on(board);
    EXPECT_EQ(vlan.result, 0);
    EXPECT_EQ(vlan.port, "switch0.3");

    // The VLAN rule stays in place, so eth7 shows that the override is asked before it.
    board.uci("board_special",
              "config switch 'switch'\n\toption device 'switch0'\n"
              "config hardware 'hardware'\n\toption secondwan 'eth7'\n");
    const Answer overridden = second_wan_on(board);
    EXPECT_EQ(overridden.result, 0);
    EXPECT_EQ(overridden.port, "eth7");
  }
}

TEST(SecondWanPort, VlanWithoutSwitchDeviceFallsBackToTheModelTable) {
  tqtest::Board board;
  set_model(board, "pk88");
  board.uci("network", "config switch_vlan 'vlan_secondwan'\n\toption vlan '3'\n");
  const Answer a = second_wan_on(board);
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(a.port, "eth1");
}

TEST(SecondWanPort, Kj43ConsultsTheLanOverrideWithoutTheVlanPortNode) {
  tqtest::Board board;
  set_model(board, "kj43");
  board.uci("board_special", "config hardware 'hardware'\n\toption secondwan 'eth7'\n\toption lan 'eth8'\n");
  EXPECT_EQ(second_wan_on(board).port, "eth8");
  // The node is empty, so its presence alone moves the answer from the lan option to secondwan.
  board.hw("secondwan_vlan_port", "");
  EXPECT_EQ(second_wan_on(board).port, "eth7");
}

TEST(SecondWanPort, BufferHandling) {
  tqtest::Board board;
  set_model(board, "kj43");
  tqtest::on_board(board, [] {
    EXPECT_EQ(get_device_secondwan_port(nullptr, 16), -1);
    // Filled with x so that the terminator must come from the call. The name eth1.3 is cut to
    // three characters, and the result is still 0.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(get_device_secondwan_port(small, sizeof small), 0);
    EXPECT_STREQ(small, "eth");
  });
}

}  // namespace
