// The library and the firmware's `ubus` client against the firmware's ubusd, with the tests' objects
// registered through libubus: the same arguments, replies and statuses from both.
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "support/fixture.h"
#include "support/ubusd.h"

namespace {

using tqtest::OnBus;

// The multi-line reply layout of compact JSON text, as the formatter lays it out at level 0.
std::string pretty(const std::string &compact) {
  std::string out;
  int level = 0;
  const auto newline = [&] { out += "\n" + std::string(static_cast<size_t>(std::min(level, 16)), '\t'); };
  for (size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (c == '"') {
      const size_t start = i++;
      while (compact[i] != '"') i += compact[i] == '\\' ? 2 : 1;
      out.append(compact, start, i - start + 1);
    } else if (c == '{' || c == '[') {
      out.push_back(c);
      ++level;
      newline();
    } else if (c == '}' || c == ']') {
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

// `ubus call test METHOD [JSON]` on the test's bus: its output and exit status.
std::string cli(const std::string &socket, const std::string &method, const std::string &json, bool compact,
                int &status) {
  std::vector<std::string> args{"-t", "5"};
  if (compact) args.push_back("-S");
  for (const char *a : {"call", "test"}) args.emplace_back(a);
  args.push_back(method);
  if (!json.empty()) args.push_back(json);
  return tqtest::ubus_cli(socket, args, status);
}

// Arguments as the firmware's JSON reader takes them, and what comes back from an echo.
TEST_F(OnBus, ArgumentsReadAlikeEverywhere) {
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
      // Refused whole: neither the library nor the CLI calls the method.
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
    const bool refused = std::string(c.echoed) == "{}";
    char *reply = nullptr;
    EXPECT_EQ(tq_ubus_par_call("test", "echo", c.json, 2000, &reply), refused ? 12 : 0);
    const std::string text = tqtest::take(reply);
    // A member without a name is not JSON a reader takes back; compare it as printed.
    if (!refused) {
      EXPECT_EQ(text, pretty(c.echoed));
    }
    int status = 0;
    EXPECT_EQ(cli(socket, "echo", c.json, true, status), refused ? "" : std::string(c.echoed) + "\n");
    EXPECT_EQ(status, refused ? 12 : 0);
    if (refused) continue;
    EXPECT_EQ(cli(socket, "echo", c.json, false, status), text + "\n");
  }
}

TEST_F(OnBus, StatusesAndDataAlikeEverywhere) {
  // A method's status passes through unchanged; the CLI exits with 256 minus it.
  for (int code = 1; code <= 13; ++code) {
    SCOPED_TRACE(code);
    const std::string args = "{\"code\":" + std::to_string(code) + "}";
    char *reply = tqtest::kUntouched;
    EXPECT_EQ(tq_ubus_par_call("test", "status", args.c_str(), 2000, &reply), code);
    EXPECT_EQ(reply, tqtest::kUntouched);
    int status = 0;
    cli(socket, "status", args, false, status);
    EXPECT_EQ(status, 256 - code);
  }
  const struct {
    const char *method;
    int status, cli_exit;
  } cases[] = {{"nodata", 0, 0}, {"missing", 3, 253}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.method);
    char *reply = nullptr;
    EXPECT_EQ(tq_ubus_call("test", c.method, 2000, &reply), c.status);
    EXPECT_EQ(reply, nullptr);
    int status = 0;
    EXPECT_EQ(cli(socket, c.method, "", false, status), "");
    EXPECT_EQ(status, c.cli_exit);
  }
  // Data followed by a failure is no reply.
  char *reply = tqtest::kUntouched;
  EXPECT_EQ(tq_ubus_call("test", "partial", 2000, &reply), 9);
  EXPECT_EQ(reply, tqtest::kUntouched);
  // An unknown object fails in the lookup: -1 here, 4 (not found) from the CLI.
  EXPECT_EQ(tq_ubus_call("absent", "x", 2000, nullptr), -1);
  int status = 0;
  tqtest::ubus_cli(socket, {"call", "absent", "x"}, status);
  EXPECT_EQ(status, 4);
}

// A method slower than the limit: both clients give up with the time-out status, and the bus serves
// the next call.
TEST_F(OnBus, TimeLimitHonouredAlike) {
  char *reply = tqtest::kUntouched;
  EXPECT_EQ(tq_ubus_par_call("test", "slow", "{\"ms\":3000}", 50, &reply), 7);
  EXPECT_EQ(reply, tqtest::kUntouched);
  int status = 0;
  EXPECT_EQ(tqtest::ubus_cli(socket, {"-t", "1", "call", "test", "slow", "{\"ms\":3000}"}, status), "");
  EXPECT_EQ(status, 256 - 7);
  reply = nullptr;
  EXPECT_EQ(tq_ubus_par_call("test", "slow", "{\"ms\":10}", 2000, &reply), 0);
  EXPECT_EQ(tqtest::take(reply), "{\n\t\"late\": 1\n}");
}

}  // namespace
