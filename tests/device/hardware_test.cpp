/*
 * Checks which source answers a hardware query: an option in the board_special store or a firmware
 * node file. A table pairs getters with their option name and node path, and the tests loop over
 * it after filling a Board and pointing the library at it with UseBoard. The model getter differs
 * because it keeps a found answer for the life of the process, so its tests run inside on_board,
 * where a new child starts with nothing cached.
 */
#include "device/hardware.h"

#include <gtest/gtest.h>
#include <tq-utils.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture.h"

namespace {

using Getter = int (*)(char *, int);

// The option name and the node path are kept apart because neither can be derived from the other:
// usb_port pairs with usb-port, and version_date with a file outside /proc/tq-hw-info.
struct GetterRow {
  Getter getter;
  const char *override_name;
  const char *node;  // firmware path
};

const GetterRow kGetters[] = {
    {read_tq_mac, "device_mac", "/proc/tq-hw-info/device_mac"},
    {read_tq_sn, "device_sn", "/proc/tq-hw-info/device_sn"},
    {read_tq_sn_bak, "device_sn_bak", "/proc/tq-hw-info/device_sn_bak"},
    {read_tq_ddns, "device_ddns", "/proc/tq-hw-info/device_ddns"},
    {read_tq_country_code, "country_code", "/proc/tq-hw-info/country_code"},
    {read_tq_submodel, "device_submodel", "/proc/tq-hw-info/device_submodel"},
    {get_device_wan_port, "wan", "/proc/tq-hw-info/wan"},
    {get_device_lan_port, "lan", "/proc/tq-hw-info/lan"},
    {get_device_usb_port, "usb_port", "/proc/tq-hw-info/usb-port"},
    {get_device_radio, "radio", "/proc/tq-hw-info/radio"},
    {get_device_reset_button, "reset_button", "/proc/tq-hw-info/reset-button"},
    {get_device_microsd, "microsd", "/proc/tq-hw-info/microsd"},
    {get_device_sim, "sim", "/proc/tq-hw-info/sim"},
    {get_device_buildin_modem_port, "build_in_modem", "/proc/tq-hw-info/build-in-modem"},
    {get_device_switch_button, "switch_button", "/proc/tq-hw-info/switch-button"},
    {get_device_flash_size, "flash_size", "/proc/tq-hw-info/flash_size"},
    {get_device_temperature_path, "temperature", "/proc/tq-hw-info/temperature"},
    {get_device_usb_reset, "usb_reset", "/proc/tq-hw-info/usb-reset"},
    {get_device_firmware_version, "tqversion", "/etc/tqversion"},
    {get_device_firmware_date, "version_date", "/etc/version.date"},
};

// Folds return code and text into one string so that a single comparison checks both: a getter
// returning -1 gives "<-1>", and 0 gives the buffer's text. size is what the getter is told and
// must not exceed the 64 bytes that really exist.
std::string call(Getter getter, int size = 64) {
  char buf[64] = "";
  const int rc = getter(buf, size);
  return rc == 0 ? std::string(buf) : "<" + std::to_string(rc) + ">";
}

// The expected values contain the row's own name, so a getter wired to another row's node or
// option fails too, not just one that picks the wrong source.
TEST(HardwareGetters, OverrideWinsNodeAnswersOtherwise) {
  tqtest::Board board;
  std::string overrides = "config hardware 'hardware'\n";
  for (const auto &row : kGetters) {
    board.write(row.node, std::string("node-") + row.override_name + "\n");
    overrides += std::string("\toption ") + row.override_name + " 'set-" + row.override_name + "'\n";
  }
  const tqtest::UseBoard use(board);

  board.uci("board_special", "config hardware 'hardware'\n");  // store present, no overrides
  for (const auto &row : kGetters) EXPECT_EQ(call(row.getter), std::string("node-") + row.override_name) << row.node;

  // The store changes while the board is in use, and the same getters must now give the new
  // values, so an earlier answer must not be remembered.
  board.uci("board_special", overrides);
  for (const auto &row : kGetters) EXPECT_EQ(call(row.getter), std::string("set-") + row.override_name) << row.node;

  // An empty override counts as none.
  board.uci("board_special", "config hardware 'hardware'\n\toption usb_port ''\n\toption usb-port 'x'\n");
  // The dashed option holds 'x', so a getter that looked up the node's spelling would answer x
  // here instead of falling back to the node.
  EXPECT_EQ(call(get_device_usb_port), "node-usb_port");
}

TEST(HardwareGetters, NodeNamesDifferFromOverrideNames) {
  tqtest::Board board;
  board.hw("usb-port", "1-1\n");
  board.uci("board_special", "config hardware 'hardware'\n\toption usb-port 'wrong'\n");
  const tqtest::UseBoard use(board);
  EXPECT_EQ(call(get_device_usb_port), "1-1");
  board.uci("board_special", "config hardware 'hardware'\n\toption usb_port '2-1'\n");
  EXPECT_EQ(call(get_device_usb_port), "2-1");
}

TEST(HardwareGetters, StoreUnavailableAnswersFromNodes) {
  tqtest::Board board;  // no /etc/config at all
  for (const auto &row : kGetters) board.write(row.node, "v\n");
  const tqtest::UseBoard use(board);
  for (const auto &row : kGetters) EXPECT_EQ(call(row.getter), "v") << row.node;
}

TEST(HardwareGetters, MissingEmptyLongAndBadArguments) {
  tqtest::Board board;
  board.uci("board_special", "config hardware 'hardware'\n");
  board.hw("device_sn", std::string(40, 'S') + "\n");
  board.hw("device_ddns", "");
  const tqtest::UseBoard use(board);

  EXPECT_EQ(call(read_tq_mac), "<-1>");
  // A size of 32 leaves room for 31 characters and the terminator. The 40-character value is cut
  // to fit, and the call still returns 0.
  EXPECT_EQ(call(read_tq_sn, 32), std::string(31, 'S'));
  // Filled beforehand, so that an empty result proves the call wrote to the buffer.
  char buf[16] = "stale";
  EXPECT_EQ(read_tq_ddns(buf, sizeof buf), 0);  // empty node: the store already cleared the buffer
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(read_tq_sn(nullptr, 16), -1);
  EXPECT_EQ(read_tq_sn(buf, 0), -1);
}

TEST(BoardOverride, ReportsOnlyNonEmptyValues) {
  tqtest::Board board;
  board.uci("board_special", "config hardware 'hardware'\n\toption fan '0'\n");
  const tqtest::UseBoard use(board);
  char buf[8] = "";
  // The text 0 is one character long, so it counts as a set value.
  EXPECT_EQ(read_board_override("fan", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "0");
  EXPECT_EQ(read_board_override("nand", buf, sizeof buf), -1);
  // buf held "0" from the call before, so this shows that a miss also clears the buffer.
  EXPECT_STREQ(buf, "");
}

TEST(Model, CachedOnceFoundAndNeverRefreshed) {
  tqtest::Board board;
  board.hw("model", "pk84\n");
  tqtest::on_board(board, [&] {
    const char *first = tq_get_model();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "pk84");
    board.hw("model", "vy52\n");
    board.uci("board_special", "config hardware 'hardware'\n\toption model 'kj43'\n");
    // Both sources have changed by now, including the override that would win on a first call.
    // Comparing pointers shows that the same storage is handed out again.
    EXPECT_EQ(tq_get_model(), first);
    EXPECT_STREQ(tq_get_model(), "pk84");
  });
}

TEST(Model, OverrideFirstAndCutTo31) {
  tqtest::Board board;
  board.hw("model", "pk84\n");
  board.uci("board_special", "config hardware 'hardware'\n\toption model 'vy52'\n");
  tqtest::on_board(board, [] { EXPECT_STREQ(tq_get_model(), "vy52"); });

  // A second board needs its own on_board run, as the model found for the first one would
  // otherwise stay cached.
  tqtest::Board long_model;
  long_model.hw("model", std::string(40, 'm') + "\n");
  tqtest::on_board(long_model, [] { EXPECT_EQ(std::string(tq_get_model()), std::string(31, 'm')); });
}

TEST(Model, NullWhileNoSourceThenFoundOnceOneAppears) {
  tqtest::Board board;
  tqtest::on_board(board, [&] {
    // A null answer must not be cached, or the node written later would never be noticed.
    EXPECT_EQ(tq_get_model(), nullptr);
    EXPECT_EQ(tq_get_model(), nullptr);
    board.hw("model", "");
    EXPECT_STREQ(tq_get_model(), "");  // an empty node is not kept
    board.hw("model", "kj43\n");
    EXPECT_STREQ(tq_get_model(), "kj43");
  });
}

TEST(Model, ConcurrentFirstCallsAgree) {
  tqtest::Board board;
  board.hw("model", "pk84\n");
  tqtest::on_board(board, [] {
    std::vector<std::thread> threads;
    std::atomic<int> right{0};
    for (int i = 0; i < 8; ++i)
      threads.emplace_back([&] {
        const char *m = tq_get_model();
        // The null test comes first because building a std::string from a null pointer is
        // undefined. The counter is atomic as eight threads may raise it at once.
        if (m != nullptr && std::string(m) == "pk84") ++right;
      });
    for (auto &t : threads) t.join();
    EXPECT_EQ(right.load(), 8);
  });
}

}  // namespace
