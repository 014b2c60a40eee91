// Every client against every bus: the library (our host transport, or libubus in a firmware build)
// and the firmware's `ubus` CLI, against the firmware's ubusd with a test object registered through
// libubus and against our bus server with the same object.
#include <gtest/gtest.h>
#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bus/bus_json.h"
#include "support/bus_programs.h"
#include "support/bus_server.h"
#include "support/fixture.h"

namespace {

#ifdef TQ_THIRD_PARTY_PREFIX
// Root directory of the firmware's programs: the tests append /sbin/ubusd and /bin/ubus to it.
// When the build does not define it, the firmware half of the suite is skipped and the CLI
// comparisons are left out of the other half too, because cli() then returns false.
constexpr const char *kPrefix = TQ_THIRD_PARTY_PREFIX;
#else
constexpr const char *kPrefix = nullptr;
#endif
#ifdef TQ_BUS_TEST_OBJECT
// Path of the program that registers the test object on ubusd. It is started with the socket path
// as its single argument.
constexpr const char *kTestObject = TQ_BUS_TEST_OBJECT;
#else
constexpr const char *kTestObject = nullptr;
#endif

// The multi-line reply layout of compact JSON text, as the formatter lays it out at level 0.
std::string pretty(const std::string &compact) {
  std::string out;
  int level = 0;
  // The indent stops growing at 16 tabs, but level goes on counting, so the closing brackets of a
  // deeper nest still come back to the right depth.
  const auto newline = [&] { out += "\n" + std::string(static_cast<size_t>(std::min(level, 16)), '\t'); };
  for (size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (c == '"') {
      // A string is copied whole, so brackets, commas and colons inside it cause no line breaks. A
      // backslash skips two characters, which keeps an escaped quote from ending the string. The
      // text must close every string it opens.
      const size_t start = i++;
      while (compact[i] != '"') i += compact[i] == '\\' ? 2 : 1;
      out.append(compact, start, i - start + 1);
    } else if (c == '{' || c == '[') {
      out.push_back(c);
      ++level;
      newline();
    } else if (c == '}' || c == ']') {
      // The level drops before the line break, so a closing bracket lines up with the line that
      // opened it. An empty table still gets both breaks: "{}" becomes "{\n\t\n}".
      --level;
      newline();
      out.push_back(c);
    } else if (c == ',') {
      out.push_back(c);
      newline();
    } else {
      out += c == ':' ? ": " : std::string(1, c);
    }
  }
  return out;
}

enum class Bus { kFirmware, kOurs };

// Runs each test once per bus. Both buses serve the same "test" object on the same socket path, so
// a test body needs no knowledge of which one answers. Methods added to one side must be added to
// the other, here and in bus_test_object.c.
class BusInterop : public testing::TestWithParam<Bus> {
 protected:
  void SetUp() override {
    if (GetParam() == Bus::kOurs) {
      // The arguments arrive as encoded members, so echo appends the bytes as they are, and what a
      // test sees is the client's encoding and the formatter's output.
      ours.add("test", "echo", [](std::string_view args, tq::bus::Reply &reply) {
        reply.data.append(args);
        reply.with_data = true;
        return 0;
      });
      ours.add("test", "nodata");
      ours.add("test", "bad", 2);
      ours.add("test", "slow", 0, "{\"late\":1}", 300);
      ours.add("test", "deep", [](std::string_view args, tq::bus::Reply &reply) {
        const std::string text =
            tq::bus::format_members(reinterpret_cast<const uint8_t *>(args.data()), args.size(), -1);
        // The arguments hold one member, so its number follows the first colon: {"depth":31} gives
        // 31.
        const int depth = std::atoi(text.c_str() + text.find(':') + 1);
        std::vector<size_t> open;
        // The outermost array is a member of the reply table and carries the name "a"; the arrays
        // inside it are elements and have none.
        for (int i = 0; i < depth; ++i) open.push_back(reply.data.open(i == 0 ? "a" : "", true));
        // Each array lies inside the one opened before it, so they are closed from the innermost
        // outwards.
        for (auto it = open.rbegin(); it != open.rend(); ++it) reply.data.close(*it);
        reply.with_data = true;
        return 0;
      });
      ours.start();
      return;
    }
    if (kPrefix == nullptr || kTestObject == nullptr)
      GTEST_SKIP() << "no firmware bus built (scripts/build-third-party makes one)";
    // ubusd creates its socket in this directory, so the directory has to exist before the daemon
    // starts.
    board.mkdir("/var/run/ubus");
    ubusd =
        std::make_unique<tqtest::Program>(std::vector<std::string>{std::string(kPrefix) + "/sbin/ubusd", "-s", socket});
    // The socket appears some time after ubusd starts. This polls for up to 200 times 5 ms, one
    // second. If it never appears, the object cannot connect and the check for "ready" fails the
    // test.
    for (int i = 0; i < 200 && access(socket.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    object = std::make_unique<tqtest::Program>(std::vector<std::string>{kTestObject, socket});
    // The object prints "ready" only after it is registered, so no test can call a method before
    // it exists.
    ASSERT_TRUE(object->said("ready"));
  }

  // `ubus call` on the bus: its output and exit status.
  bool cli(const std::string &method, const std::string &json, bool compact, std::string &text, int &status) {
    // Returns false without touching text or status when there is no CLI to run; callers then skip
    // their CLI checks.
    if (kPrefix == nullptr) return false;
    std::vector<std::string> args{std::string(kPrefix) + "/bin/ubus", "-s", socket, "-t", "5"};
    if (compact) args.push_back("-S");
    for (const char *a : {"call", "test"}) args.emplace_back(a);
    args.push_back(method);
    // Empty json leaves the argument out altogether instead of passing an empty one.
    if (!json.empty()) args.push_back(json);
    text = tqtest::Program(args).finish(status);
    return true;
  }

  // The order of these members matters: socket is derived from board, and destruction runs
  // backwards, so the object's handle goes first, then ubusd's, and the board that holds their
  // socket goes last.
  tqtest::Board board;
  tqtest::UseBoard use{board};
  const std::string socket = board.path("/var/run/ubus/ubus.sock");
  // Constructed for both parameters, but given methods and started only for Bus::kOurs.
  tqtest::BusServer ours{board};
  std::unique_ptr<tqtest::Program> ubusd, object;
};

INSTANTIATE_TEST_SUITE_P(Buses, BusInterop, testing::Values(Bus::kFirmware, Bus::kOurs),
                         [](const testing::TestParamInfo<Bus> &p) {
                           return p.param == Bus::kOurs ? "Ours" : "Firmware";
                         });

// Arguments as the firmware's JSON reader takes them, and what comes back from an echo.
TEST_P(BusInterop, ArgumentsReadAlikeEverywhere) {
  // echoed is the compact form. The CLI's -S output is compared with it directly, the library's
  // reply with pretty() of it.
  const struct {
    const char *json, *echoed;
  } cases[] = {
      {"{\"big\":123456789012345678901234567890,\"neg\":-99999999999999999999}",
       "{\"big\":9223372036854775807,\"neg\":-9223372036854775808}"},
      {"{\"i\":2147483648,\"j\":-2147483649,\"k\":-0,\"l\":01}",
       "{\"i\":2147483648,\"j\":-2147483649,\"k\":0,\"l\":1}"},
      {"{\"n\":NaN,\"i\":Infinity,\"m\":-infinity}", "{\"n\":nan,\"i\":inf,\"m\":-inf}"},
      {"{\"e\":1e,\"f\":-.5,\"g\":1.5E+3,\"h\":1e400}", "{\"e\":1.000000,\"f\":-0.500000,\"g\":1500.000000,\"h\":inf}"},
      {"{\"t\":\"a\tb\",\"c\":\"\x01\"}", "{\"t\":\"a\\tb\",\"c\":\"\\u0001\"}"},
      // The formatter's buffer keeps 316 characters of a number.
      {"{\"r\":-1e308}",
       "{\"r\":-"
       "100000000000000001097906362944045541740492309677311846336810682903157585404911491537163328978494688899061249669"
       "721172515611590283743140088328307009198146046031271664502933027185697489699588559043338384466165001178426897626"
       "212945177628091195786707458122783970171784415105291802893207873272974885715430223118336.00000}"},
      {"{\"s\":\"\\ud800\",\"l\":\"\\udc00x\",\"p\":\"\\ud83d\\ude00\",\"q\":\"\\ud800\\u0041\"}",
       "{\"s\":\"\xef\xbf\xbd\",\"l\":\"\xef\xbf\xbdx\",\"p\":\"\xf0\x9f\x98\x80\",\"q\":\"\xef\xbf\xbd"
       "A\"}"},
      {"{\"a\":[1,],\"b\":2,}", "{\"a\":[1],\"b\":2}"},
      {"{'q':'x\"y'}", "{\"q\":\"x\\\"y\"}"},
      {"/* c */{\"a\" /* d */ :1 // e\n}", "{\"a\":1}"},
      {"{/* x ***/\"a\":1}", "{\"a\":1}"},
      {"{\"u\":\"\xff\xfe\xc3\"}", "{\"u\":\"\xff\xfe\xc3\"}"},
      {"{\"b\":TRUE,\"n\":Null}", "{\"b\":true,\"n\":null}"},
      {"{\"a\":1,\"b\":2,\"a\":3} trailing text", "{\"a\":3,\"b\":2}"},
      {"{\"d\":2.+,\"e\":1.-,\"f\":-0.+}", "{\"d\":2.000000,\"e\":1.000000,\"f\":-0.000000}"},
      {"{\"a\":{\"b\":2},\"c\":[{\"d\":1}]} /* unterminated", "{\"a\":{\"b\":2},\"c\":[{\"d\":1}]}"},
      {"{\"a\":{\"b\":2} // the text ends here", "{\"b\":2}"},  // the parser's last value
      {"[{\"b\":2}/*", "{\"b\":2}"},
      {"{\"x\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\"}", "{\"x\":\"\\\"\\\\/\\b\\u000c\\n\\r\\t\xc3\xa9\"}"},
      {"{\"s\":\"ab\\u0000cd\",\"\":5}", "{\"s\":\"ab\",5}"},
      {"{\"a\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",
       "{\"a\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}"},
      // Refused whole: the library's call goes without arguments.
      {"{\"a\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}", "{}"},
      {"{\"a\":.5}", "{}"},
      {"{\"a\":inf}", "{}"},
      {"{'a':'it\\'s'}", "{}"},
      {"{\"a\":1 \"b\":2}", "{}"},
      {"{a:1}", "{}"},
      {"{\"a\":\"\\q\"}", "{}"},
      {"{\"a\":1", "{}"},
      {"{\v\"a\":1}", "{}"},
      {"{\"a\":1} /x", "{}"},
      {"{/* \"**/\" closes no comment **/\"a\":1}", "{}"},
      {"{\"a\":2.5+}", "{}"},
      {"{\"a\":{\"b\":2}, // after a comma", "{}"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.json);
    char *reply = nullptr;
    // Status 0 is expected for the refused texts as well: the call still goes out, only without
    // arguments, and echo answers with an empty table.
    EXPECT_EQ(tq_ubus_par_call("test", "echo", c.json, 2000, &reply), 0);
    const std::string text = tqtest::take(reply);
    // A member without a name is not JSON a reader takes back; compare it as printed.
    EXPECT_EQ(text, pretty(c.echoed));
    // The CLI refuses what the library sends without arguments ("Parsing message data failed").
    const bool refused = std::string(c.echoed) == "{}";
    std::string printed;
    int status = 0;
    if (!cli("echo", c.json, true, printed, status)) continue;
    // For a refused text the CLI exits with 12 and prints nothing; otherwise it prints the compact
    // reply and a line end.
    EXPECT_EQ(status, refused ? 12 : 0);
    EXPECT_EQ(printed, refused ? "" : std::string(c.echoed) + "\n");
    // Without -S the CLI prints the multi-line layout, which must equal the library's text plus a
    // line end.
    if (!cli("echo", c.json, false, printed, status) || refused) continue;
    EXPECT_EQ(printed, text + "\n");
  }
}

TEST_P(BusInterop, StatusesAndDataAlikeEverywhere) {
  const struct {
    const char *method;
    // The CLI's exit status for a failed call is 256 minus the bus status: 2 gives 254 and 3 gives
    // 253.
    int status, cli_exit;
  } cases[] = {{"nodata", 0, 0}, {"bad", 2, 254}, {"missing", 3, 253}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.method);
    char *reply = nullptr;
    EXPECT_EQ(tq_ubus_call("test", c.method, 2000, &reply), c.status);
    // The reply stays null even for nodata, which succeeds: a method that sends no data yields no
    // text, not an empty table.
    EXPECT_EQ(reply, nullptr);
    std::string printed;
    int status = 0;
    if (!cli(c.method, "", false, printed, status)) continue;
    EXPECT_EQ(status, c.cli_exit);
    if (c.status == 0) {
      EXPECT_EQ(printed, "");
    }
  }
  // An object that the bus does not know gives -1 and not a bus status. The null reply pointer is
  // how a caller declines the data.
  EXPECT_EQ(tq_ubus_call("absent", "x", 2000, nullptr), -1);
}

// A reply nested deeper than the reader's limit is refused, on a thread with a router's small stack.
TEST_P(BusInterop, DeepReplyIsRefusedOnASmallStack) {
  // 31 nested arrays are the deepest reply accepted; 32 is the first refused, and 2000 would
  // exhaust the small stack if the reader went down level by level before refusing.
  const struct { int depth, status; } cases[] = {{31, 0}, {32, 12}, {2000, 12}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.depth);
    const std::string args = "{\"depth\":" + std::to_string(c.depth) + "}";
    // None of the expected statuses is -100, so a thread that never stored its result cannot pass.
    int status = -100;
    std::string text;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    // A thread function takes a single pointer, so the argument and the two results travel in one
    // struct. It points at locals of this loop, which is why the thread must be joined before they
    // are read or go out of scope.
    struct Call {
      const std::string *args;
      int *status;
      std::string *text;
    } call{&args, &status, &text};
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void *p) -> void * {
                    auto *self = static_cast<Call *>(p);
                    char *reply = nullptr;
                    *self->status = tq_ubus_par_call("test", "deep", self->args->c_str(), 2000, &reply);
                    *self->text = tqtest::take(reply);
                    return nullptr;
                  },
                  &call),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(status, c.status);
    // 13 characters cover the table, the name "a" and the first two array openings. A refused
    // reply leaves the pointer null, which take() turns into "(null)".
    EXPECT_EQ(text.substr(0, 13), c.status == 0 ? "{\n\t\"a\": [\n\t\t[" : "(null)");
  }
}

// A method that takes its time holds no other caller.
TEST_P(BusInterop, SlowMethodHoldsNoOtherCaller) {
  std::thread slow([] {
    char *reply = nullptr;
    EXPECT_EQ(tq_ubus_call("test", "slow", 2000, &reply), 0);
    EXPECT_EQ(tqtest::take(reply), "{\n\t\"late\": 1\n}");
  });
  // Gives the slow call time to reach the bus first. About 250 of its 300 ms are then left, so a
  // call that had to wait behind it would miss the 150 ms limit below.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(tq_ubus_call("test", "nodata", 2000, nullptr), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(150));
  slow.join();
}

}  // namespace
