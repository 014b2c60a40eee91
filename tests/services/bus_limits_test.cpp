// What a broken or hostile bus cannot do to a caller: pass off a wide status as success, make a
// large message cost more than its size, or hold a send past the call's time limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tq-utils.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/bus_server.h"
#include "support/fixture.h"

namespace {

using tq::bus::Blob;
using tq::bus::encode;
using tq::bus::send_all;

class BusLimits : public testing::Test {
 protected:
  tqtest::Board board;
  tqtest::UseBoard use{board};
};

TEST_F(BusLimits, StatusThatIsNoThirtyTwoBitNumberIsNoSuccess) {
  // An 8-byte status of 2^40 (low half 0), a status message without one.
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "2^40" : "missing");
    tqtest::BusPeer peer(board, [wide](int fd) {
      tqtest::BusPeer::answer_lookup(fd);
      const tq::bus::Message invoke = tqtest::BusPeer::read_invoke(fd);
      Blob status;
      if (wide) status.put_raw(tq::bus::kAttrStatus, std::string("\0\0\1\0\0\0\0\0", 8));
      status.put_u32(tq::bus::kAttrObjId, 0x1000);
      send_all(fd, encode(tq::bus::kStatusMsg, invoke.seq, 0x1000, status), -1);
    });
    EXPECT_EQ(tq_ubus_call("test", "wide", 2000, nullptr), 2);
  }
}

TEST_F(BusLimits, MessageLargerThanTheBusTakesDropsTheCall) {
  tqtest::BusPeer peer(board, [](int fd) {
    tqtest::BusPeer::answer_lookup(fd);
    const tq::bus::Message invoke = tqtest::BusPeer::read_invoke(fd);
    std::string head = encode(tq::bus::kDataMsg, invoke.seq, 0x1000, Blob());
    head[8 + 1] = 0x20;  // the blob announces 2 MiB
    send_all(fd, head, -1);
  });
  char *reply = nullptr;
  EXPECT_EQ(tq_ubus_call("test", "big", 2000, &reply), 10);
  EXPECT_EQ(reply, nullptr);
}

// A 1 MiB reply of empty tables, the most members a message holds, costs a few times its size.
TEST_F(BusLimits, FullSizeReplyCostsBoundedMemory) {
  // In a child of its own, so its peak memory is the call's.
  tqtest::in_child([this] {
    tqtest::BusPeer peer(board, [](int fd) {
      tqtest::BusPeer::answer_lookup(fd);
      const tq::bus::Message invoke = tqtest::BusPeer::read_invoke(fd);
      Blob data;
      while (data.bytes().size() + 64 < tq::bus::kMaxMessage) data.close(data.open("", false));
      Blob body;
      body.put_u32(tq::bus::kAttrObjId, 0x1000);
      body.put_raw(tq::bus::kAttrData, data.payload());
      Blob ok;
      ok.put_u32(tq::bus::kAttrStatus, 0);
      send_all(fd, encode(tq::bus::kDataMsg, invoke.seq, 0x1000, body), -1);
      send_all(fd, encode(tq::bus::kStatusMsg, invoke.seq, 0x1000, ok), -1);
    });
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    char *reply = nullptr;
    ASSERT_EQ(tq_ubus_call("test", "full", 5000, &reply), 0);
    const std::string text = tqtest::take(reply);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(text.substr(0, 10), "{\n\t{\n\t\t\n\t}");
#if !defined(__SANITIZE_ADDRESS__)  // its quarantine keeps every block the formatter reallocates
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 48 * 1024) << "KiB";
#endif
  });
}

TEST_F(BusLimits, MethodDataLargerThanAMessageIsAFailedCall) {
  tqtest::BusServer bus(board);
  bus.add("test", "huge", [](std::string_view, tq::bus::Reply &reply) {
    reply.data.add_string("pad", std::string(tq::bus::kMaxMessage, 'x'));
    reply.with_data = true;
    return 0;
  });
  bus.start();
  char *reply = nullptr;
  EXPECT_EQ(tq_ubus_call("test", "huge", 5000, &reply), 9);
  EXPECT_EQ(reply, nullptr);
}

TEST_F(BusLimits, SendToABusThatStoppedReadingKeepsTheTimeLimit) {
  SKIP_WITHOUT_HOST_BUS();
  tqtest::BusPeer peer(board, [](int fd) {
    tqtest::BusPeer::answer_lookup(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // reads nothing more
  });
  // Far more than a socket buffer holds.
  const std::string args = "{\"pad\":\"" + std::string(900 * 1024, 'x') + "\"}";
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(tq_ubus_par_call("test", "stuck", args.c_str(), 100, nullptr), 7);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(400));
}

}  // namespace
