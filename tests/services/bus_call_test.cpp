/*
 * Checks the two bus calls, tq_ubus_call and tq_ubus_par_call, against a bus that runs inside the
 * test process. A test usually registers methods on a BusServer tied to its board, starts it,
 * makes calls, then compares the status, the reply text or the server's record of the arguments it
 * received. Reply pointers start either as a marker, to show that a call left them alone, or as
 * null, to show whether text was allocated. Replies that come back belong to the test, which frees
 * them.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <tq-utils.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "bus/bus_json.h"
#include "bus/bus_wire.h"
#include "support/bus_server.h"
#include "support/fixture.h"
#include "sys/handles.h"

namespace {

// A string of every kind the reply layout has to get right: escapes, raw UTF-8 and DEL, number
// types, nesting, empty containers.
const char kSampleJson[] =
    "{\"quote\":\"say \\\"hi\\\"\",\"backslash\":\"C:\\\\dir\\\\file\",\"newline\":\"line1\\nline2\",\"tab\":\"a\\tb\","
    "\"ctrl\":\"bel\\u0007 esc\\u001b cr\\r bs\\b ff\\f us\\u001f del\\u007f\",\"utf8\":\"h\303\251llo w\303\266rld "
    "\342\234\223 \346\227\245\346\234\254\",\"slash\":\"a/b\",\"i32\":2147483647,\"i32neg\":-42,\"i64\":1099511627776,"
    "\"i64neg\":-9007199254740993,\"dbl\":3.14159,\"dblint\":2.0,\"dblsmall\":1e-7,\"t\":true,\"f\":false,\"nested\":{"
    "\"inner\":{\"k\":\"v\",\"n\":1},\"list\":[\"a\"]},\"mixed\":[1,\"two\",3.5,true,false,null,{\"x\":1},[2,[]]],"
    "\"emptyt\":{},\"emptya\":[],\"nul\":null}";

const char kSampleIndented[] =
    "{\n\t\"quote\": \"say \\\"hi\\\"\",\n\t\"backslash\": \"C:\\\\dir\\\\file\",\n\t\"newline\": "
    "\"line1\\nline2\",\n\t"
    "\"tab\": \"a\\tb\",\n\t\"ctrl\": \"bel\\u0007 esc\\u001b cr\\r bs\\b ff\\u000c us\\u001f del\177\",\n\t\"utf8\": "
    "\"h\303\251llo w\303\266rld \342\234\223 \346\227\245\346\234\254\",\n\t\"slash\": \"a/b\",\n\t\"i32\": "
    "2147483647,\n\t\"i32neg\": -42,\n\t\"i64\": 1099511627776,\n\t\"i64neg\": -9007199254740993,\n\t\"dbl\": "
    "3.141590,\n\t\"dblint\": 2.000000,\n\t\"dblsmall\": 0.000000,\n\t\"t\": true,\n\t\"f\": false,\n\t\"nested\": "
    "{\n\t\t\"inner\": {\n\t\t\t\"k\": \"v\",\n\t\t\t\"n\": 1\n\t\t},\n\t\t\"list\": [\n\t\t\t\"a\"\n\t\t]\n\t},\n\t"
    "\"mixed\": [\n\t\t1,\n\t\t\"two\",\n\t\t3.500000,\n\t\ttrue,\n\t\tfalse,\n\t\tnull,\n\t\t{\n\t\t\t\"x\": "
    "1\n\t\t},\n\t\t[\n\t\t\t2,\n\t\t\t[\n\t\t\t\t\n\t\t\t]\n\t\t]\n\t],\n\t\"emptyt\": {\n\t\t\n\t},\n\t\"emptya\": "
    "[\n\t\t\n\t],\n\t\"nul\": null\n}";

// Marks a reply pointer the library must leave alone.
char kUntouched[] = "untouched";

// GoogleTest builds a new fixture for each test, so registered methods and recorded calls do not
// carry over.
class BusCall : public testing::Test {
 protected:
  tqtest::Board board;
  // Must stay below board: it is built from it, and reverse destruction order ends it first.
  tqtest::UseBoard use{board};
};

TEST_F(BusCall, NoSocketIsMinusOne) {
  char *reply = kUntouched;
  EXPECT_EQ(tq_ubus_call("network", "reload", 1000, &reply), -1);
  EXPECT_EQ(tq_ubus_par_call("network", "reload", "{\"a\":1}", 1000, &reply), -1);
  EXPECT_EQ(reply, kUntouched);
}

// Method "bad" has data registered beside its status 2, yet the reply must stay untouched: a
// non-zero status hands over no data.
TEST_F(BusCall, FailuresGiveStatusAndLeaveReply) {
  tqtest::BusServer bus(board);
  bus.add("test", "bad", 2, "{\"not\":\"sent\"}");
  bus.add("test", "slow", 0, "{\"late\":1}", 300);
  bus.start();
  struct Case {
    const char *object, *method;
    int timeout, status;
  };
  // The slow row comes last, so its method, still running after the client gave up, cannot hold up
  // another row.
  const Case cases[] = {
      {"no.such.object", "reload", 1000, -1},
      {"tes", "bad", 1000, -1},  // lookup is exact
      {"", "bad", 1000, -1},
      {"test", "missing", 1000, 3},
      {"test", "bad", 1000, 2},
      {"test", "slow", 10, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.object) + "." + c.method);
    char *reply = kUntouched;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(tq_ubus_call(c.object, c.method, c.timeout, &reply), c.status);
    // The answer takes 300 ms and the timeout is 10 ms: returning within 250 ms proves the call
    // did not wait for the answer, with slack for a loaded machine.
    if (c.status == 7) {
      EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(250));
    }
    EXPECT_EQ(reply, kUntouched);
  }
  EXPECT_EQ(tq_ubus_call(nullptr, "bad", 1000, nullptr), -1);
  EXPECT_EQ(tq_ubus_par_call("test", nullptr, "{}", 1000, nullptr), -1);
}

TEST_F(BusCall, ReplyIsIndentedJsonOnlyWhenTheMethodSentData) {
  tqtest::BusServer bus(board);
  bus.add("network", "reload");
  bus.add("test", "pair", 0, "{\"a\":1,\"b\":\"x\"}");
  bus.add("test", "empty", 0, "{}");
  bus.start();

  char *reply = nullptr;
  EXPECT_EQ(tq_ubus_call("network", "reload", 10, &reply), 0);
  EXPECT_EQ(reply, nullptr);
  EXPECT_EQ(tq_ubus_call("network", "reload", 10, nullptr), 0);

  ASSERT_EQ(tq_ubus_call("test", "pair", 1000, &reply), 0);
  ASSERT_NE(reply, nullptr);
  EXPECT_STREQ(reply, "{\n\t\"a\": 1,\n\t\"b\": \"x\"\n}");
  std::free(reply);

  // Reset after the free; otherwise a call that set nothing would leave the old pointer and pass
  // the null check.
  reply = nullptr;
  ASSERT_EQ(tq_ubus_call("test", "empty", 1000, &reply), 0);
  ASSERT_NE(reply, nullptr);
  EXPECT_STREQ(reply, "{\n\t\n}");  // an empty table is data, unlike no answer at all
  std::free(reply);
  EXPECT_EQ(tq_ubus_call("test", "pair", 1000, nullptr), 0);
}

// Echoing the arguments takes each kind of value through both conversions, JSON to message and
// message to JSON, in one call.
TEST_F(BusCall, ArgumentsRoundTripInTheReplyLayout) {
  tqtest::BusServer bus(board);
  bus.add("test", "echo", [](std::string_view args, tq::bus::Reply &reply) {
    reply.data.append(args);
    reply.with_data = true;
    return 0;
  });
  bus.start();
  char *reply = nullptr;
  ASSERT_EQ(tq_ubus_par_call("test", "echo", kSampleJson, 1000, &reply), 0);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(std::string(reply), std::string(kSampleIndented));
  // The fixed length also catches a change that alters the expected text and the output alike.
  EXPECT_EQ(std::string(reply).size(), 646u);
  std::free(reply);
}

// Unusable JSON is not an error: the call still goes out with an empty table and returns 0. Text
// after a complete object is ignored, a string ends at its first NUL, and a repeated key keeps its
// first place with its last value, so a=1, b=2, a=3 arrives as a=3, b=2.
TEST_F(BusCall, ParCallSendsTheMembersOfAnObjectOnly) {
  tqtest::BusServer bus(board);
  bus.add("test", "args");
  bus.start();
  const struct {
    const char *json, *sent;
  } cases[] = {
      {"{\"a\":1,\"b\":\"x\"}", "{\"a\":1,\"b\":\"x\"}"},
      {" \n{ \"z\" : 1, \"a\": [true, null] }\n ", "{\"z\":1,\"a\":[true,null]}"},
      {"{\"a\":1} garbage", "{\"a\":1}"},
      {"{\"a\":1,\"b\":2,\"a\":3}", "{\"a\":3,\"b\":2}"},
      {"{\"s\":\"ab\\u0000cd\"}", "{\"s\":\"ab\"}"},
      {"not json", "{}"},
      {"", "{}"},
      {"[1,2,3]", "{}"},
      {"42", "{}"},
      {"{\"a\":1", "{}"},
      {nullptr, "{}"},
  };
  std::vector<std::string> expected;
  for (const auto &c : cases) {
    EXPECT_EQ(tq_ubus_par_call("test", "args", c.json, 1000, nullptr), 0) << (c.json ? c.json : "NULL");
    expected.push_back(std::string("test args ") + c.sent);
  }
  EXPECT_EQ(tq_ubus_call("test", "args", 1000, nullptr), 0);
  expected.push_back("test args {}");
  // Comparing the whole list checks the number and order of calls too.
  EXPECT_EQ(bus.calls(), expected);
}

TEST_F(BusCall, NestingBeyondThirtyTwoLevelsIsNotSent) {
  tqtest::BusServer bus(board);
  bus.add("test", "args");
  bus.start();
  // The outer object counts as a level: 31 arrays make 32 levels and are sent, while 32 arrays
  // make 33 and are replaced by an empty table, still with status 0.
  const auto nested = [](int arrays) { return "{\"a\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}"; };
  EXPECT_EQ(tq_ubus_par_call("test", "args", nested(31).c_str(), 1000, nullptr), 0);
  EXPECT_EQ(tq_ubus_par_call("test", "args", nested(32).c_str(), 1000, nullptr), 0);
  const auto calls = bus.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "test args " + nested(31));
  EXPECT_EQ(calls[1], "test args {}");
}

TEST_F(BusCall, NegativeTimeoutSendsButDoesNotWait) {
  tqtest::BusServer bus(board);
  bus.add("test", "slow", 0, "{\"x\":1}", 200);
  bus.start();
  char *reply = kUntouched;
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(tq_ubus_call("test", "slow", -1, &reply), 7);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(150));
  EXPECT_EQ(reply, kUntouched);
  // Without a limit the call waits for the answer; the server runs the first call's method first.
  reply = nullptr;
  EXPECT_EQ(tq_ubus_call("test", "slow", 0, &reply), 0);
  EXPECT_STREQ(reply, "{\n\t\"x\": 1\n}");
  std::free(reply);
  // Both calls were recorded, so the one that returned 7 at once had still reached the server.
  EXPECT_EQ(bus.calls().size(), 2u);
}

TEST_F(BusCall, PeerClosingMidCallIsConnectionFailed) {
  // A bus that finds the object and then drops the connection instead of answering the invoke.
  tqtest::BusPeer peer(board, [](int fd) {
    tqtest::BusPeer::answer_lookup(fd);
    tq::bus::Message invoke;
    // Taking in the invoke first makes the connection drop while the client awaits its answer, not
    // before it has sent the request.
    tq::bus::recv_message(fd, tq::monotonic_ms() + 2000, invoke);
  });
  char *reply = kUntouched;
  EXPECT_EQ(tq_ubus_call("test", "hang", 2000, &reply), 10);
  EXPECT_EQ(reply, kUntouched);
}

TEST_F(BusCall, NoDescriptorLeaks) {
  tqtest::BusServer bus(board);
  bus.add("test", "pair", 0, "{\"a\":1}");
  // libubus sets up its event loop's descriptors once per process, on the first call, even one
  // that finds no bus.
  EXPECT_EQ(tq_ubus_call("test", "pair", 1000, nullptr), -1);
  bus.start();
  // Counted after the start, so the running server's own descriptors are in both totals.
  const int before = tqtest::open_fd_count();
  // Each round covers a success with data, a missing method and a missing object; repeating them
  // makes even one descriptor lost per call show up.
  for (int i = 0; i < 20; ++i) {
    char *reply = nullptr;
    EXPECT_EQ(tq_ubus_par_call("test", "pair", "{\"k\":\"v\"}", 1000, &reply), 0);
    std::free(reply);
    EXPECT_EQ(tq_ubus_call("test", "missing", 1000, nullptr), 3);
    EXPECT_EQ(tq_ubus_call("absent", "x", 1000, nullptr), -1);
  }
  // The server thread closes its end of a connection once it sees the client's end.
  for (int i = 0; i < 200 && tqtest::open_fd_count() != before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(tqtest::open_fd_count(), before);
}

}  // namespace
