/*
 * Checks MAC address arithmetic and colon removal on plain strings, then the address that
 * set_secondwan_mac writes into the network configuration. The string tests need no board. The
 * last two tests build a board from a model, a base address and a network file, make the call
 * inside on_board, and compare the whole resulting file.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstdlib>
#include <string>

#include "support/fixture.h"

namespace {

using tqtest::take;

// The last three bytes act as one 24-bit number that wraps. Adding 0x1000000 + 2 is a full turn
// plus two, so 00:00:10 becomes 00:00:12. Text after the 17th character is ignored.
TEST(MacAddress, AddChangesOnlyTheLastThreeBytes) {
  struct Case {
    const char *mac;
    int increment;
    const char *expected;
  } cases[] = {
      {"02:AB:CD:12:34:FF", 1, "02:AB:CD:12:35:00"},   // carry between fields, prefix case kept
      {"02:ab:cd:ff:ff:ff", 1, "02:ab:cd:00:00:00"},   // carry out of the low bytes is dropped
      {"02:AB:CD:12:34:00", -1, "02:AB:CD:12:33:ff"},  // borrow; the low fields come out lower case
      {"02:ab:cd:00:00:00", -1, "02:ab:cd:ff:ff:ff"},      {"02:ab:cd:00:00:10", 0x1000000 + 2, "02:ab:cd:00:00:12"},
      {"02:ab:cd:12:34:56:extra", 1, "02:ab:cd:12:34:57"},
  };
  for (const Case &c : cases) EXPECT_EQ(take(macaddr_add(c.mac, c.increment)), c.expected) << c.mac;
}

TEST(MacAddress, AddRefusesTextThatIsNotAWholeAddress) {
  EXPECT_EQ(macaddr_add(nullptr, 1), nullptr);
  EXPECT_EQ(macaddr_add("", 1), nullptr);
  EXPECT_EQ(macaddr_add("02:ab:cd:12:34:5", 1), nullptr);  // 16 characters
}

TEST(MacAddress, RemoveColon) {
  struct Case {
    std::string in, out;
  } cases[] = {{"12:34:56", "123456"}, {"123456", "123456"}, {"::a::", "a"}, {"", ""}};
  for (Case &c : cases) {
    remove_colon(c.in.data());
    // Compared as C strings because the text is shortened in place: "12:34:56" becomes "123456",
    // but the std::string still reports a size of 8.
    EXPECT_STREQ(c.in.c_str(), c.out.c_str());
  }
  remove_colon(nullptr);
}

const char *kNetwork =
    "config interface 'lan'\n"
    "\toption device 'br-lan'\n"
    "\n"
    "config device\n"
    "\toption name 'eth1'\n";

// The base address ending in 56 plus one gives 57, added as the last option of the eth1 section.
// The blank lines at both ends come from the rewrite.
const char *kNetworkWithSecondMac =
    "\n"
    "config interface 'lan'\n"
    "\toption device 'br-lan'\n"
    "\n"
    "config device\n"
    "\toption name 'eth1'\n"
    "\toption macaddr '02:AB:CD:12:34:57'\n"
    "\n";

TEST(SecondWanMac, DerivedFromTheBaseAddressOnModelsWithOne) {
  for (const char *model : {"pk90", "kj43", "pk89"}) {
    tqtest::Board board;
    board.hw("model", std::string(model) + "\n");
    board.hw("device_mac", "02:AB:CD:12:34:56\n");
    board.uci("network", kNetwork);
    tqtest::on_board(board, [&] { set_secondwan_mac("eth1"); });
    EXPECT_EQ(board.read("/etc/config/network"), kNetworkWithSecondMac) << model;
  }
}

// The cases are a model without a derived address, no model, no base address and a base of 8
// characters. The input lacks the blank lines a rewrite adds, so equal text also shows that
// nothing was written.
TEST(SecondWanMac, OtherModelsAndMissingBaseChangeNothing) {
  struct Case {
    const char *model, *mac;
  } cases[] = {
      {"pk84", "02:AB:CD:12:34:56\n"}, {nullptr, "02:AB:CD:12:34:56\n"}, {"pk90", nullptr}, {"pk90", "02:AB:CD\n"}};
  for (const Case &c : cases) {
    tqtest::Board board;
    if (c.model) board.hw("model", std::string(c.model) + "\n");
    if (c.mac) board.hw("device_mac", c.mac);
    board.uci("network", kNetwork);
    tqtest::on_board(board, [&] { set_secondwan_mac("eth1"); });
    EXPECT_EQ(board.read("/etc/config/network"), kNetwork) << (c.model ? c.model : "no model");
  }
}

}  // namespace
