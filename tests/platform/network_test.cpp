/*
 * Checks by which way platform_network_reload() and platform_network_restart() act for each model:
 * a reload call on the bus, or the init script with reload or restart. A test sets the model and
 * the script on a board, starts a bus where one is wanted, runs the operation through on_board(),
 * then reads the calls recorded by the network object and by the script.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <string>
#include <vector>

#include "platform_board.h"
#include "support/bus_objects.h"
#include "support/fixture.h"
#include "support/ubusd.h"

namespace {

using tqtest::Models;

enum class Way { kBus, kScriptReload, kScriptRestart };

// The ways expected of the two operations for every model in the list. They can differ: fu22
// reloads over the bus but restarts by script.
struct Row {
  Models models;
  Way reload, restart;
};

// The board's bus: ubusd with a `network` object whose reload answers as `reload` says.
struct BoardBus {
  BoardBus(const tqtest::Board &board, const std::string &reload)
      : ubusd(board.path("/var/run/ubus/ubus.sock")), objects(ubusd.socket(), reload) {}
  bool ok() const { return ubusd.ok() && objects.ok(); }
  // Declared before objects, because members are built in this order and objects connects to this
  // daemon's socket. Destruction runs the other way round, so the daemon goes last.
  tqtest::Ubusd ubusd;
  tqtest::BusObjects objects;
};

// What one call did: the bus calls the network object saw and the script runs.
void expect_way(int (*op)(), Way way, const std::string &model) {
  // The script and the bus are both present and both would succeed, so the recorded calls show
  // which one was chosen, and that the other was left alone.
  tqtest::Board board;
  tqtest::set_model(board, model);
  tqtest::init_script(board, "exit 0");
  const BoardBus bus(board, "quick");
  ASSERT_TRUE(bus.ok());
  const std::vector<std::string> no_calls;
  tqtest::on_board(board, [&] {
    const int result = op();
#ifdef TQ_TESTS_UNDER_EMULATOR
    // The bus reload waits 10 ms, less than an emulated round trip may take; the calls tell the way.
    if (way == Way::kBus && result == 7) return;
#endif
    EXPECT_EQ(result, 0);
  });
  EXPECT_EQ(bus.objects.calls(), way == Way::kBus ? std::vector<std::string>{"network reload {}"} : no_calls);
  switch (way) {
    case Way::kBus:
      EXPECT_EQ(board.calls(), no_calls);
      break;
    case Way::kScriptReload:
    case Way::kScriptRestart:
      EXPECT_EQ(board.calls(),
                std::vector<std::string>{way == Way::kScriptReload ? "network reload" : "network restart"});
      break;
  }
}

TEST(Network, ModelLists) {
  // Names must match exactly: pk84 goes over the bus, while PK84 and pk84-open get the script
  // restart, as does an empty model. That restart is run even when a reload was asked for.
  const std::vector<Row> rows = {
      {{"zd23", "zd24", "ty11",    "dn36", "dn37", "zd21", "wz72", "fu26",   "zd22", "jq62", "dn35",
        "dn32", "ty12", "pk86-v2", "pk81", "hw31", "hw32", "qr11", "pk84",   "pk82", "kj41", "fu21",
        "qr12", "dn34", "dn38",    "pk90", "vy54", "kj43", "dn33", "dn37v2", "jq61", "vy51", "wz71"},
       Way::kBus,
       Way::kBus},
      {{"fu22", "pk88"}, Way::kBus, Way::kScriptRestart},
      {{"vy57", "vy53", "vy56", "pk89", "fu24", "vy52"}, Way::kScriptReload, Way::kBus},
      {{"fu23"}, Way::kBus, Way::kBus},
      {{"pk84-open", "PK84", "pk83"}, Way::kScriptRestart, Way::kScriptRestart},
      {{""}, Way::kScriptRestart, Way::kScriptRestart},
  };
  for (const Row &row : rows) {
    for (const std::string &model : row.models) {
      SCOPED_TRACE("model '" + model + "'");
      {
        SCOPED_TRACE("reload");
        expect_way(platform_network_reload, row.reload, model);
      }
      {
        SCOPED_TRACE("restart");
        expect_way(platform_network_restart, row.restart, model);
      }
    }
  }
}

TEST(Network, ScriptExitStatusDecides) {
  for (const auto &[body, result] :
       std::vector<std::pair<std::string, int>>{{"exit 0", 0}, {"exit 1", -1}, {"exit 255", -1}}) {
    SCOPED_TRACE(body);
    tqtest::Board board;
    // pk83 uses the script restart for both operations, hence two "network restart" entries below.
    // Any non-zero exit status, 1 or 255 alike, becomes -1.
    tqtest::set_model(board, "pk83");
    tqtest::init_script(board, body);
    tqtest::on_board(board, [&] {
      EXPECT_EQ(platform_network_restart(), result);
      EXPECT_EQ(platform_network_reload(), result);
    });
    EXPECT_EQ(board.calls(), (std::vector<std::string>{"network restart", "network restart"}));
  }
  tqtest::Board board;  // no script at all
  tqtest::set_model(board, "vy57");
  tqtest::on_board(board, [] { EXPECT_EQ(platform_network_reload(), -1); });
}

TEST(Network, BusReloadResultIsPassedOn) {
  tqtest::Board board;
  tqtest::set_model(board, "pk84");
  tqtest::init_script(board, "exit 0");
  // No bus: -1, and no fall-back to the script.
  tqtest::on_board(board, [] {
    EXPECT_EQ(platform_network_reload(), -1);
    EXPECT_EQ(platform_network_restart(), -1);
  });
  EXPECT_TRUE(board.calls().empty());
  {
    // The block ends this daemon before the next one is started on the same board and socket path.
    const BoardBus bus(board, "slow");  // slower than the 10 ms limit
    ASSERT_TRUE(bus.ok());
    tqtest::on_board(board, [] { EXPECT_EQ(platform_network_reload(), 7); });
  }
  {
    const BoardBus bus(board, "absent");
    ASSERT_TRUE(bus.ok());
    tqtest::on_board(board, [] { EXPECT_EQ(platform_network_restart(), 3); });
  }
  // The script would have succeeded, so an empty list shows that neither the 7 nor the 3 led to a
  // second attempt through it.
  EXPECT_TRUE(board.calls().empty());
}

}  // namespace
