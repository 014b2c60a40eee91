// The library's bus calls against the firmware's ubusd and the tests' own objects.
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bus_fixture.h"
#include "support/fixture.h"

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

using tqtest::kUntouched;
using tqtest::OnBus;

// Plain TEST instead of OnBus, so no ubusd is started for this board and both calls fail at the
// connection. They share -1 with an unknown object, so a caller cannot tell the two apart by
// status.
TEST(BusCall, NoBusIsMinusOne) {
  tqtest::Board board;
  tqtest::UseBoard use(board);
  // Starting from a marker instead of null also exposes a library that clears the pointer on
  // failure.
  char *reply = kUntouched;
  EXPECT_EQ(tq_ubus_call("network", "reload", 1000, &reply), -1);
  EXPECT_EQ(tq_ubus_par_call("network", "reload", "{\"a\":1}", 1000, &reply), -1);
  EXPECT_EQ(reply, kUntouched);
}

TEST_F(OnBus, FailuresGiveStatusAndLeaveReply) {
  struct Case {
    const char *object, *method, *args;
    int timeout, status;
  };
  // A failed lookup gives -1, before a method is involved; positive numbers are ubus statuses: 2
  // invalid argument, 3 method not found, 7 timed out. The last row asks for a 2000 ms answer
  // within 10 ms.
  const Case cases[] = {
      {"no.such.object", "reload", nullptr, 1000, -1},
      {"tes", "echo", nullptr, 1000, -1},  // lookup is exact
      {"", "echo", nullptr, 1000, -1},
      {"test", "missing", nullptr, 1000, 3},
      {"test", "status", "{\"code\":2}", 1000, 2},
      {"test", "slow", "{\"ms\":2000}", 10, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.object) + "." + c.method);
    char *reply = kUntouched;
    EXPECT_EQ(tq_ubus_par_call(c.object, c.method, c.args, c.timeout, &reply), c.status);
    EXPECT_EQ(reply, kUntouched);
  }
  // Null names are refused with -1 too. The second call has a real object and valid arguments, so
  // the null method alone decides it.
  EXPECT_EQ(tq_ubus_call(nullptr, "echo", 1000, nullptr), -1);
  EXPECT_EQ(tq_ubus_par_call("test", nullptr, "{}", 1000, nullptr), -1);
}

TEST_F(OnBus, ReplyIsIndentedJsonOnlyWhenTheMethodSentData) {
  char *reply = nullptr;
  EXPECT_EQ(tq_ubus_call("network", "reload", 10, &reply), 0);
  // Status 0 does not promise a reply: this method succeeds without data, so a caller has to test
  // the pointer before using it.
  EXPECT_EQ(reply, nullptr);
  EXPECT_EQ(tq_ubus_call("network", "reload", 10, nullptr), 0);

  ASSERT_EQ(tq_ubus_par_call("test", "echo", "{\"a\":1,\"b\":\"x\"}", 1000, &reply), 0);
  EXPECT_EQ(tqtest::take(reply), "{\n\t\"a\": 1,\n\t\"b\": \"x\"\n}");

  // Cleared so that the next check cannot pass on the previous reply's address.
  reply = nullptr;
  ASSERT_EQ(tq_ubus_call("test", "echo", 1000, &reply), 0);
  EXPECT_EQ(tqtest::take(reply), "{\n\t\n}");  // an empty table is data, unlike no answer at all
  // With no place to store it, the data is dropped and the call still succeeds.
  EXPECT_EQ(tq_ubus_par_call("test", "echo", "{\"a\":1}", 1000, nullptr), 0);
}

TEST_F(OnBus, ArgumentsRoundTripInTheReplyLayout) {
  char *reply = nullptr;
  ASSERT_EQ(tq_ubus_par_call("test", "echo", kSampleJson, 1000, &reply), 0);
  const std::string text = tqtest::take(reply);
  EXPECT_EQ(text, std::string(kSampleIndented));
  // Counted in bytes, not characters: the accented letters take two each, the check mark three.
  EXPECT_EQ(text.size(), 646u);
}

TEST_F(OnBus, ParCallSendsTheMembersOfAnObjectOnly) {
  const struct {
    const char *json, *sent;
  } cases[] = {
      {"{\"a\":1,\"b\":\"x\"}", "{\"a\":1,\"b\":\"x\"}"},
      {" \n{ \"z\" : 1, \"a\": [true, null] }\n ", "{\"z\":1,\"a\":[true,null]}"},
      {"{\"a\":1} garbage", "{\"a\":1}"},
      {"{\"a\":1,\"b\":2,\"a\":3}", "{\"a\":3,\"b\":2}"},
      {"{\"s\":\"ab\\u0000cd\"}", "{\"s\":\"ab\"}"},
      {nullptr, "{}"},
  };
  std::vector<std::string> expected;
  for (const auto &c : cases) {
    EXPECT_EQ(tq_ubus_par_call("test", "nodata", c.json, 1000, nullptr), 0) << (c.json ? c.json : "NULL");
    expected.push_back(std::string("test nodata ") + c.sent);
  }
  EXPECT_EQ(tq_ubus_call("test", "nodata", 1000, nullptr), 0);
  expected.push_back("test nodata {}");
  // The log holds one "object method arguments" entry per call, so comparing it whole also catches
  // a lost, extra or reordered call.
  EXPECT_EQ(objects->calls(), expected);
}

// Arguments that are not a JSON object must not run the method without them: a handler passing
// "not json; reboot" to network reload would otherwise reload the network.
TEST_F(OnBus, ParCallWithTextThatIsNoObjectCallsNothing) {
  // The text "null" is refused, unlike a null pointer, which stands for no arguments. 12 is the
  // ubus parse error.
  for (const char *json : {"not json at all; reboot", "", "[1,2,3]", "42", "{\"a\":1", "null"}) {
    char *reply = nullptr;
    EXPECT_EQ(tq_ubus_par_call("test", "echo", json, 1000, &reply), 12) << json;
    EXPECT_EQ(reply, nullptr);
  }
  // A method may itself answer 12, so the empty log is what shows that nothing was sent.
  EXPECT_EQ(objects->calls(), std::vector<std::string>{});
}

TEST_F(OnBus, NestingBeyondThirtyTwoLevelsIsNotSent) {
  // The outer object is a level too: 31 arrays make 32 levels and pass, 32 arrays make 33 and are
  // refused.
  const auto nested = [](int arrays) { return "{\"a\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}"; };
  EXPECT_EQ(tq_ubus_par_call("test", "nodata", nested(31).c_str(), 1000, nullptr), 0);
  EXPECT_EQ(tq_ubus_par_call("test", "nodata", nested(32).c_str(), 1000, nullptr), 12);
  EXPECT_EQ(objects->calls(), (std::vector<std::string>{"test nodata " + nested(31)}));
}

// A negative limit does not wait (whether the method runs is ubusd's affair: it may drop what a
// client that already hung up sent); 0 waits as long as it takes.
TEST_F(OnBus, NegativeTimeoutDoesNotWaitAndZeroWaitsForTheAnswer) {
  char *reply = kUntouched;
  EXPECT_EQ(tq_ubus_par_call("test", "slow", "{\"ms\":2000}", -1, &reply), 7);
  EXPECT_EQ(reply, kUntouched);
  // Zero is no immediate time-out: the call sits through the method's 100 ms and returns its data.
  reply = nullptr;
  EXPECT_EQ(tq_ubus_par_call("test", "slow", "{\"ms\":100}", 0, &reply), 0);
  EXPECT_EQ(tqtest::take(reply), "{\n\t\"late\": 1\n}");
}

TEST_F(OnBus, BusGoingAwayMidCallIsConnectionFailed) {
  // Waits until the method has been logged, so ubusd goes away with the request in flight;
  // stopping it earlier would test the failed connection and its -1 instead.
  std::thread stop([this] {
    while (objects->calls().empty()) std::this_thread::yield();
    ubusd.reset();
  });
  char *reply = kUntouched;
  // The method's 10 s and the limit's 20 s leave the lost connection as the first thing to end the
  // call, giving 10 and not 7.
  EXPECT_EQ(tq_ubus_par_call("test", "slow", "{\"ms\":10000}", 20000, &reply), 10);
  EXPECT_EQ(reply, kUntouched);
  stop.join();
}

// libubus keeps process-wide state (one message buffer, one table of parsed attributes): calls
// from several threads at once must each get their own answer.
TEST_F(OnBus, CallsFromManyThreadsGetTheirOwnReplies) {
  constexpr int kThreads = 8, kCalls = 40;
  std::vector<std::thread> threads;
  // One counter per thread, so the threads write to separate elements and need no lock.
  std::vector<int> wrong(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < kCalls; ++i) {
        // The pair t, i is unique among the 320 calls, so a reply delivered to the wrong thread or
        // left from an earlier call cannot match.
        const std::string args = "{\"t\":" + std::to_string(t) + ",\"i\":" + std::to_string(i) + "}";
        char *reply = nullptr;
        const int status = tq_ubus_par_call("test", "echo", args.c_str(), 5000, &reply);
        const std::string want = "{\n\t\"t\": " + std::to_string(t) + ",\n\t\"i\": " + std::to_string(i) + "\n}";
        // The status is tested first, so a failed call's null reply is not passed to take.
        if (status != 0 || tqtest::take(reply) != want) ++wrong[static_cast<size_t>(t)];
      }
    });
  }
  for (auto &th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

// A call waiting for a slow method holds no other thread's call.
TEST_F(OnBus, WaitingCallHoldsNoOtherThread) {
  std::atomic<bool> slow_done{false};
  std::thread slow([&slow_done] {
    char *reply = nullptr;
    EXPECT_EQ(tq_ubus_par_call("test", "slow", "{\"ms\":3000}", 10000, &reply), 0);
    EXPECT_EQ(tqtest::take(reply), "{\n\t\"late\": 1\n}");
    slow_done = true;
  });
  while (objects->calls().empty()) std::this_thread::yield();
  // The slow call is already on the bus here and needs 3000 ms, longer than this call's 2000 ms
  // limit, so queueing behind it would show as a time-out or as slow_done being set.
  EXPECT_EQ(tq_ubus_call("test", "nodata", 2000, nullptr), 0);
  EXPECT_FALSE(slow_done) << "the quick call waited for the slow one";
  // The thread refers to slow_done on this stack, so it must end before the test returns.
  slow.join();
}

TEST_F(OnBus, NoDescriptorLeaks) {
  // libubus sets up its event loop's descriptors once per process, on the first call.
  EXPECT_EQ(tq_ubus_call("absent", "x", 1000, nullptr), -1);
  const int before = tqtest::open_fd_count();
  // Each round ends calls in four ways: a reply, a missing method, a failed lookup and a time-out.
  // A descriptor left open by one of them would add 20 to the count.
  for (int i = 0; i < 20; ++i) {
    char *reply = nullptr;
    EXPECT_EQ(tq_ubus_par_call("test", "echo", "{\"k\":\"v\"}", 1000, &reply), 0);
    // The reply is heap memory that the caller owns and releases with free.
    std::free(reply);
    EXPECT_EQ(tq_ubus_call("test", "missing", 1000, nullptr), 3);
    EXPECT_EQ(tq_ubus_call("absent", "x", 1000, nullptr), -1);
    EXPECT_EQ(tq_ubus_par_call("test", "slow", "{\"ms\":50}", 5, nullptr), 7);
  }
  EXPECT_EQ(tqtest::open_fd_count(), before);
}

}  // namespace
