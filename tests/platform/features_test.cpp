/*
 * Checks the answers that depend on the model code: feature queries, the default OpenVPN cipher,
 * the source of the WAN MAC and the way the LAN interface is described. Each case builds its own
 * board, writes the model and any configuration first, and then makes its calls inside on_board.
 * Model codes match by exact case here, so an upper-case spelling gets the answer of an unknown
 * model.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <string>
#include <vector>

#include "platform_board.h"
#include "support/fixture.h"

namespace {

using tqtest::Models;

struct Query {
  const char *name;
  int (*query)();
  Models yes;  // the models answering 1 (or 0 where `inverted`)
  // Swaps the two answers: for tethering the listed "fu26" must give 0 and the unlisted "pk84" 1.
  bool inverted;
};

TEST(Features, ModelQueries) {
  const std::vector<Query> queries = {
      {"dual firmware", platform_support_dual_firmware, {"zd22"}, false},
      {"partition layout", platform_is_partition_layout, {"ty11"}, false},
      {"mesh subnet upgrade", platform_support_mesh_subnet_upgrade, {"kj42"}, false},
      {"tethering", platform_support_tethering, {"fu26", "dn30", "ty12", "qr12", "fu22"}, true},
      {"mt series", platform_is_mt_series, {"dn30", "pk86-v2", "ty12", "pk81", "wz71"}, false},
  };
  for (const Query &q : queries) {
    SCOPED_TRACE(q.name);
    std::vector<std::pair<std::string, int>> rows;
    for (const std::string &m : q.yes) rows.emplace_back(m, q.inverted ? 0 : 1);
    // None of these codes is in a list above; four differ from a listed code by case alone, and
    // the empty one means a board without a model.
    for (const std::string m : {"pk84", "ZD22", "KJ42", "TY11", "DN30", ""}) rows.emplace_back(m, q.inverted ? 1 : 0);
    for (const auto &[model, answer] : rows) {
      SCOPED_TRACE("model '" + model + "'");
      tqtest::Board board;
      tqtest::set_model(board, model);
      tqtest::on_board(board, [&] { EXPECT_EQ(q.query(), answer); });
    }
  }
}

TEST(Features, OpenVpnCipher) {
  for (const auto &[model, cipher] : std::vector<std::pair<std::string, std::string>>{
           {"ty11", "AES-128-CBC"}, {"pk84", "AES-256-GCM"}, {"TY11", "AES-256-GCM"}, {"", "AES-256-GCM"}}) {
    SCOPED_TRACE("model '" + model + "'");
    tqtest::Board board;
    tqtest::set_model(board, model);
    tqtest::on_board(board, [&] { EXPECT_STREQ(platform_get_ovpn_default_cipher(), cipher.c_str()); });
  }
}

TEST(Features, WanMac) {
  const char wireless[] = "config wifi-iface 'wan_dev'\n\toption macaddr '02:11:22:33:44:55'\n";
  const char network[] = "config interface 'wan'\n\toption macaddr '02:aa:bb:cc:dd:ee'\n";
  // The rows fix the order of the sources: the wireless section beats the network one, and the
  // device MAC is the last resort, for "fu26" but not for "pk84".
  const struct {
    std::string model;
    bool wireless, network;
    int result;
    std::string mac;
  } cases[] = {
      {"pk84", true, true, 0, "02:11:22:33:44:55"},
      {"pk84", false, true, 0, "02:aa:bb:cc:dd:ee"},
      {"fu26", false, true, 0, "02:aa:bb:cc:dd:ee"},
      {"fu26", false, false, 0, "94:83:c4:00:00:01"},
      {"FU26", false, false, -1, ""},
      {"pk84", false, false, -1, ""},
      {"", false, false, -1, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.model + (c.wireless ? " wireless" : "") + (c.network ? " network" : ""));
    tqtest::Board board;
    tqtest::set_model(board, c.model);
    // Present on every board, so the -1 rows show a model that ignores this node, not a node that
    // is absent.
    board.hw("device_mac", "94:83:c4:00:00:01\n");
    if (c.wireless) board.uci("wireless", wireless);
    if (c.network) board.uci("network", network);
    tqtest::on_board(board, [&] {
      char mac[18] = {};
      EXPECT_EQ(platform_get_wan_mac(mac, sizeof mac), c.result);
      EXPECT_EQ(std::string(mac), c.mac);
      EXPECT_EQ(platform_get_wan_mac(nullptr, 18), -1);
      EXPECT_EQ(platform_get_wan_mac(mac, 0), -1);
    });
  }
  tqtest::Board board;  // a short buffer cuts the text
  tqtest::set_model(board, "pk84");
  board.uci("network", network);
  tqtest::on_board(board, [] {
    // Room for five characters and the terminator; the cut text still counts as success.
    char mac[6] = {};
    EXPECT_EQ(platform_get_wan_mac(mac, sizeof mac), 0);
    EXPECT_STREQ(mac, "02:aa");
  });
}

TEST(Features, DeviceDescribedLan) {
  for (const auto &[text, answer] : std::vector<std::pair<std::string, int>>{
           {"config interface 'lan'\n\toption device 'br-lan'\n", 1},
           {"config interface 'lan'\n\toption device 'a-very-long-bridge-device-name'\n", 1},
           {"config interface 'lan'\n\toption ifname 'eth0'\n", 0},
           {"", 0}}) {
    SCOPED_TRACE(text);
    tqtest::Board board;
    // Without text the network configuration is not written at all, and the answer must be 0 as
    // for a section that has no device option.
    if (!text.empty()) board.uci("network", text);
    tqtest::on_board(board, [&] { EXPECT_EQ(use_device_describe_interface(), answer); });
  }
}

}  // namespace
