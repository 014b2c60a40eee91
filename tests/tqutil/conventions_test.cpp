// What a user of uci, ubus and the usual Unix tools expects of tqutil: help, quiet, JSON, exit
// statuses, and only tqutil's own words on standard error.
#include <gtest/gtest.h>
#include <jansson.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "support/emulator.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;
using tqutil_test::on_example;
using tqutil_test::tqutil;

// The names come from the program's own list, so a new command is covered without editing this
// test. The lower bound keeps an empty or shortened list from passing with little checked.
TEST(ToolConventions, EveryCommandTakesDashHAndDashDashHelp) {
  const std::vector<std::string> names = tqutil_test::listed_commands();
  ASSERT_GE(names.size(), 17U);
  for (const std::string &name : names) {
    for (const char *help : {"-h", "--help"}) {
      const auto r = tqutil({name, help});
      EXPECT_EQ(r.status, 0) << name << " " << help << ": " << r.err;
      // The space after the name matters: without it, the usage line of a command whose longer
      // name begins the same way would match as well.
      EXPECT_EQ(r.out.rfind("usage: tqutil [--root DIR] " + name + " ", 0), 0U) << r.out;
    }
  }
  // also behind a subcommand's own words, but not after "--" or a program to run
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"awg", "check", "--help"}, {"check", "ip", "-h"}, {"net", "ip", "lo", "--help"}})
    EXPECT_EQ(tqutil(args).out.rfind("usage: tqutil [--root DIR] " + args[0], 0), 0U) << args[0];
  // After "--" the word is a value to be checked, and "-h" is no address; for exec it belongs to
  // the program being run.
  EXPECT_EQ(tqutil({"check", "ip", "--", "-h"}).out, "-h: invalid\n");
  EXPECT_EQ(tqutil({"exec", "echo", "-h"}).out, "-h\n");
}

// Runs each failing call twice, plain and with -q in front. The plain run must say something, or
// an empty standard error from the quiet one would prove nothing.
TEST(ToolConventions, QuietKeepsEveryMessageBackAndTheStatus) {
  const tqtest::Board empty;
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {{{"get", "no_such_value"}, 2},
               {{"--root", empty.root(), "get", "password"}, 1},
               {{"md5sum", "/no/such/file"}, 1},
               {{"frobnicate"}, 2},
               {{}, 2}};
  for (const auto &c : cases) {
    // The option goes ahead of the other words because it belongs to tqutil itself and not to the
    // command; one case even puts --root after it.
    std::vector<std::string> args{"-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto loud = tqutil(c.args), quiet = tqutil(args);
    EXPECT_EQ(loud.status, c.status) << testing::PrintToString(c.args);
    EXPECT_FALSE(loud.err.empty()) << testing::PrintToString(c.args);
    EXPECT_EQ(quiet.status, c.status) << testing::PrintToString(c.args);
    EXPECT_EQ(quiet.err, "") << testing::PrintToString(c.args);
  }
}

TEST(ToolConventions, LibraryMessagesStayOffStandardError) {
  // A bare board: the library's commands find neither files nor tools, and say so on their stderr.
  const tqtest::Board empty;
  empty.mkdir("/proc/tq-hw-info");
  const auto info = tqutil({"--root", empty.root(), "info"});
  // On a board with nothing to read, info still succeeds and shows what it has, while asking for
  // one absent value by name fails with 1.
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.err, "");
  const auto password = tqutil({"--root", empty.root(), "get", "password"});
  EXPECT_EQ(password.status, 1);
  // The whole of standard error is compared, so a stray line from a tool that the library tried to
  // run would fail the test.
  EXPECT_EQ(password.err, "tqutil get: password: no value on this board\n");
  // -v lets them through (the shell saying ubinfo is not found)
  EXPECT_NE(tqutil({"-v", "--root", empty.root(), "get", "password"}).err.find("ubinfo"), std::string::npos);
}

TEST(ToolConventions, RootIsMadeAbsoluteOrRefused) {
  const fs::path board = fs::path(TQ_EXAMPLE_BOARDS) / "pk84";
  // Computed from the current folder because the test may be started anywhere; the assertion after
  // it makes sure the path really is relative, or the case would test nothing.
  const std::string relative = fs::relative(board, fs::current_path()).string();
  ASSERT_NE(relative[0], '/');
  const auto r = tqutil({"--root", relative, "get", "model"});
  EXPECT_EQ(r.out, "pk84\n") << r.err;

  const tqtest::Board scratch;
  const std::string blank = scratch.path("/a board");
  // The folder is really created, so the refusal can only come from the blank in its path and not
  // from a missing folder.
  fs::create_directories(blank);
  const auto refused = tqutil({"--root", blank, "get", "model"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("A-Za-z0-9/._-"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
}

TEST(ToolConventions, ExecExitsAsAShellWould) {
  const tqtest::Board scratch;
  // Mode 0644 makes a file that exists but cannot be executed, which has to give 126, whereas a
  // program that is not found gives 127. Death by a signal gives 128 plus its number, so TERM is
  // 143 and KILL is 137.
  scratch.write("/not-runnable", "#!/bin/sh\n", 0644);
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {{{"exec", "--", "no-such-program-here"}, 127},
               {{"exec", "--", scratch.path("/not-runnable")}, 126},
               {{"exec", "--", "sh", "-c", "kill -TERM $$"}, 128 + 15},
               {{"exec", "--", "sh", "-c", "kill -KILL $$"}, 128 + 9},
               {{"exec", "--", "sh", "-c", "exit 5"}, 5}};
  for (const auto &c : cases) {
    const auto r = tqutil(c.args);
    EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.args) << ": " << r.err;
  }
  // Started with SIGCHLD ignored, as some daemons leave it for their children.
  std::vector<std::string> ignoring = {"/bin/sh", "-c", "trap '' CHLD; exec \"$@\"", "sh"};
  // The "sh" that ends the list above becomes $0, so these words form "$@" and exec replaces the
  // shell with tqutil. An ignored signal stays ignored across exec, and with SIGCHLD ignored the
  // kernel discards a child's exit status. tqutil has to undo that in order to report 7 here.
  for (const std::string &word : tqutil_test::tqutil_command({"exec", "--", "sh", "-c", "exit 7"}))
    ignoring.push_back(word);
  EXPECT_EQ(tqutil_test::run_program(ignoring).status, 7);
}

TEST(ToolConventions, ExecPassesLargeOutputThroughWhole) {
  // Both streams carry far more than a pipe usually holds, one after the other. Draining one to
  // its end before reading the other could therefore stall the child.
  const char *script = "seq 1 200000; seq 1 100000 >&2";
  const auto direct = tqutil_test::run_program({"/bin/sh", "-c", script});
  // Guards the test itself: the numbers 1 to 200000 with their newlines come to 1288895 bytes,
  // just over the 1048576 required here.
  ASSERT_GT(direct.out.size(), 1U << 20);
  const auto r = tqutil({"exec", "--", "sh", "-c", script});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 200);
  // EXPECT_TRUE on the comparison, with the sizes as its message, keeps a failure from printing
  // megabytes of numbers.
  EXPECT_TRUE(r.out == direct.out) << "standard output: " << r.out.size() << " of " << direct.out.size() << " bytes";
  EXPECT_TRUE(r.err == direct.err) << "standard error: " << r.err.size() << " of " << direct.err.size() << " bytes";
}

TEST(ToolConventions, Md5sumRefusesAFolder) {
  const tqtest::Board scratch;
  scratch.write("/file", "abc");
  // The folder is named first to show that the run goes on after a failure: the file still gets
  // its digest, and the status stays 1.
  const auto r = tqutil({"md5sum", scratch.root(), scratch.path("/file")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "900150983cd24fb0d6963f7d28e17f72  " + scratch.path("/file") + "\n");
  EXPECT_NE(r.err.find("is a folder"), std::string::npos) << r.err;
}

// JSON_DECODE_ANY also accepts a bare string or number at the top level, so a wrong shape reaches
// the caller's own check instead of failing as a syntax error. The result is null on bad input;
// otherwise the caller owns it and must release it.
json_t *parse(const std::string &text) {
  json_error_t error;
  return json_loads(text.c_str(), JSON_DECODE_ANY, &error);
}

// Compares parsed values rather than text, so member order and spacing are free while types are
// strict: "yes" or "2" in quotes would not equal true or 2.
TEST(ToolJson, AnswersCarryRealTypes) {
  if (const char *why = tqtest::interface_list_unreadable()) GTEST_SKIP() << why;
  const struct {
    const char *board;  // nullptr: no root
    std::vector<std::string> args;
    // Null where the content depends on the machine, as with the addresses of lo; then the answer
    // merely has to be an object with the right status.
    const char *json;
    int status;
  } cases[] = {
      {"pk84", {"get", "usb", "--json"}, R"({"usb": true})", 0},
      {"pk84", {"get", "--json", "flash_size_kib"}, R"({"flash_size_kib": 16384})", 0},
      {"pk84", {"get", "capabilities.modem_reset", "--json"}, R"({"capabilities.modem_reset": 2})", 0},
      {"pk84", {"get", "microsd", "--json"}, R"({"microsd": null})", 1},
      {"pk84", {"cable", "secondwan", "--json"}, R"({"secondwan": false})", 1},
      {"pk84", {"port", "wan", "--json"}, R"({"type": "eth", "switch": null, "port": "eth1"})", 0},
      {nullptr,
       {"check", "ip", "1.2.3.4", "1.2.3", "--json"},
       R"({"valid": false, "values": [{"value": "1.2.3.4", "valid": true}, {"value": "1.2.3", "valid": false}]})",
       1},
      {nullptr, {"err", "105", "--json"}, R"({"code": 105, "message": "error auth  type"})", 0},
      {nullptr, {"net", "ip", "lo", "--json"}, nullptr, 0},
      // Failures answer too: one object, absent values null, the status of the text form.
      {"pk84", {"port", "lan", "--json"}, R"({"type": null, "switch": null, "port": null})", 1},
      {"pk84", {"net", "gateway", "wan", "--json"}, R"({"ipv4": null, "ipv6": null})", 1},
      {"pk84", {"net", "dns", "eth1", "--json"}, R"({"dns": null})", 1},
      {nullptr, {"net", "ip", "nosuch0", "--json"}, R"({"ipv4": null, "ipv6": null})", 1},
      {nullptr,
       {"net", "ifstats", "nosuch0", "--json"},
       R"({"address": null, "netmask": null, "rx_bytes": null,
                                                             "tx_bytes": null})",
       1},
      {nullptr, {"err", "99999", "--json"}, R"({"code": 99999, "message": null})", 1},
  };
  for (const auto &c : cases) {
    const auto r = c.board != nullptr ? on_example(c.board, c.args) : tqutil(c.args);
    EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.args) << ": " << r.err;
    json_t *got = parse(r.out);
    // Stops the test at an answer that is not JSON, because the checks that follow need a parsed
    // value.
    ASSERT_NE(got, nullptr) << testing::PrintToString(c.args) << ": " << r.out;
    EXPECT_TRUE(json_is_object(got)) << testing::PrintToString(c.args) << ": " << r.out;
    if (c.json != nullptr) {
      json_t *want = parse(c.json);
      EXPECT_TRUE(json_equal(got, want)) << testing::PrintToString(c.args) << ": " << r.out;
      json_decref(want);
    }
    json_decref(got);
  }
  json_t *stats = parse(tqutil({"net", "ifstats", "lo", "--json"}).out);
  // The byte counter changes all the time, so its type is checked and not its value; the loopback
  // netmask is fixed and can be compared.
  EXPECT_TRUE(json_is_integer(json_object_get(stats, "rx_bytes")));
  EXPECT_STREQ(json_string_value(json_object_get(stats, "netmask")), "255.0.0.0");
  json_decref(stats);
  // screen points at the risky value, past exempt members, into arrays, through odd keys.
  const struct {
    // The path is written from the root: "." is the request itself, indexes count from 0, and a
    // key that is no plain word is put in brackets and quotes. In the second request, username
    // also holds a semicolon but is exempt, so the report names the third list element.
    const char *request, *path, *value;
  } risky[] = {{R"({"ip": "1; reboot"})", ".ip", "1; reboot"},
               {R"({"username": "a;b", "p": {"list": ["ok", 5, "x|y"]}})", ".p.list[2]", "x|y"},
               {R"j({"dns servers": ["$(id)"]})j", R"(.["dns servers"][0])", "$(id)"},
               {R"("`reboot`")", ".", "`reboot`"}};
  for (const auto &c : risky) {
    const auto r = tqutil({"screen", "--json"}, c.request);
    EXPECT_EQ(r.status, 1) << c.request;
    json_t *got = parse(r.out);
    EXPECT_TRUE(json_is_true(json_object_get(got, "risky"))) << r.out;
    EXPECT_STREQ(json_string_value(json_object_get(got, "path")), c.path) << r.out;
    EXPECT_STREQ(json_string_value(json_object_get(got, "value")), c.value) << r.out;
    json_decref(got);
  }
  // Asking for JSON where a command has none is a usage error, so a caller does not receive plain
  // text it would then fail to parse.
  EXPECT_EQ(tqutil({"sha256", "--json", "x"}).status, 2) << "a command without JSON says so";
}

// A clean verdict says what the screening passed over: exempt members, not looked into.
TEST(ToolJson, ScreenListsTheMembersItDidNotLookAt) {
  const struct {
    // In the second request, pass is skipped as a whole, including the "$(id)" nested below it, so
    // the risk reported is the one in p. The ifname member follows that value and is still listed,
    // which means that the list covers the request beyond the first finding.
    const char *request;
    int status;
    const char *json;
  } cases[] = {
      {R"({"params": {"hostname": "x;reboot", "ip": "1.2.3.4"}})", 0,
       R"({"risky": false, "path": null, "value": null, "unscreened": [".params.hostname"]})"},
      {R"j({"pass": {"deep": "$(id)"}, "p": [{"x": "a|b", "ifname": "eth0"}]})j", 1,
       R"({"risky": true, "path": ".p[0].x", "value": "a|b", "unscreened": [".pass", ".p[0].ifname"]})"},
      {R"(["ok", 5])", 0, R"({"risky": false, "path": null, "value": null, "unscreened": []})"},
      {"{not json", 2, R"({"risky": null, "path": null, "value": null, "unscreened": null})"},
  };
  for (const auto &c : cases) {
    const auto r = tqutil({"screen", "--json"}, c.request);
    // Input that is not JSON gets 2 and a null verdict, so that it cannot be read as either risky
    // or harmless.
    EXPECT_EQ(r.status, c.status) << c.request;
    json_t *got = parse(r.out), *want = parse(c.json);
    EXPECT_TRUE(got != nullptr && json_equal(got, want)) << c.request << ": " << r.out;
    json_decref(got);
    json_decref(want);
  }
  EXPECT_NE(tqutil({"screen", "-h"}).out.find("name, pass or amnezia"), std::string::npos);
}

// The names of info's three sections, as its text shows them.
std::vector<std::set<std::string>> info_names(const std::string &out) {
  // Starts with one set for the names ahead of the first heading. A line that ends in a colon
  // opens the next set, so this relies on no value ending that way.
  std::vector<std::set<std::string>> sections(1);
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (line.back() == ':')
      sections.emplace_back();
    else
      sections.back().insert(line.substr(0, line.find(' ')));
  }
  return sections;
}

// Ties three things together: a name that info shows has to be accepted by get and be mentioned in
// get's help. A name added to info alone fails here.
TEST(ToolGet, KnowsEveryNameInfoShowsAndItsHelpListsThem) {
  const std::string help = tqutil({"get", "--help"}).out;
  const auto sections = info_names(on_example("kj43", {"info", "--esim"}).out);
  ASSERT_EQ(sections.size(), 3U);
  // Lined up by index with the sections in the order info prints them; the size check above keeps
  // that index within the array.
  const char *const prefixes[] = {"", "capabilities.", "platform."};
  for (size_t i = 0; i < sections.size(); ++i) {
    for (const std::string &name : sections[i]) {
      EXPECT_NE(help.find(" " + name), std::string::npos) << name << " missing from get --help";
      const auto r = on_example("kj43", {"get", prefixes[i] + name});
      // Status 1 is accepted because kj43 lacks some of the values; 2 would mean that get does not
      // know the name.
      EXPECT_NE(r.status, 2) << prefixes[i] << name << ": " << r.err;
    }
  }
  // A name in two sections: bare it is the first section's, qualified the other's.
  EXPECT_EQ(on_example("pk84", {"get", "temperature"}).out, "/sys/class/thermal/thermal_zone0/temp\n");
  EXPECT_EQ(on_example("pk84", {"get", "capabilities.temperature"}).out, "yes\n");
  // A name that the first section does not have is found in a later one without its prefix.
  EXPECT_EQ(on_example("pk84", {"get", "firmware_max_size"}).out, "16318464\n");
  // usb is a capability, so a platform prefix makes it an unknown name; the prefix is not dropped
  // to find a match elsewhere.
  EXPECT_EQ(on_example("pk84", {"get", "platform.usb"}).status, 2);
}

}  // namespace
