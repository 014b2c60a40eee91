/*
 * Runs the tqutil program as a user would and checks its exit status, output and messages. The
 * status carries the meaning throughout: 0 for an answer, 1 when there is none to give, 2 for a
 * wrong command line or root. Most tests name an example board or pass the arguments as they are,
 * and the last one compares version numbers without running the tool.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <string>

#include "run_tool.h"

namespace {

using tqutil_test::on_example;
using tqutil_test::tqutil;

// The texts include the column layout: a name and its blanks take 21 characters, and a value the
// board lacks shows as "-".
TEST(Tool, InfoShowsTheBoard) {
  const auto r = on_example("pk84", {"info"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("model                pk84\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("country_code         US\n"), std::string::npos) << "override wins: " << r.out;
  EXPECT_NE(r.out.find("microsd              -\n"), std::string::npos) << r.out;
}

// A known value that this board lacks exits 1, while a name the tool does not know is a usage
// error, 2.
TEST(Tool, GetPrintsOneValueOrFails) {
  EXPECT_EQ(on_example("pk84", {"get", "model"}).out, "pk84\n");
  EXPECT_EQ(on_example("pk84", {"get", "wan"}).out, "eth1\n");
  const auto absent = on_example("pk84", {"get", "microsd"});
  EXPECT_EQ(absent.status, 1);
  EXPECT_EQ(absent.out, "");
  const auto unknown = on_example("pk84", {"get", "no_such_value"});
  EXPECT_EQ(unknown.status, 2);
  // Equal first and last positions mean that the hint is not repeated.
  EXPECT_EQ(unknown.err.find("--help"), unknown.err.rfind("--help")) << "one hint: " << unknown.err;
}

TEST(Tool, RootTakesBothForms) {
  const std::string board = std::string(TQ_EXAMPLE_BOARDS) + "/pk84";
  EXPECT_EQ(tqutil({"--root=" + board, "get", "model"}).out, "pk84\n");
  EXPECT_EQ(tqutil({"--root=", "get", "model"}).status, 2);
  // Resolved as text: the missing folder is never looked up.
  EXPECT_EQ(tqutil({"--root", board + "/no-such/./..//", "get", "model"}).out, "pk84\n");
}

// The environment's root is refused as --root's is, not read as a board without values.
TEST(Tool, RootFromTheEnvironmentIsCheckedAsRootIs) {
  const std::string board = std::string(TQ_EXAMPLE_BOARDS) + "/pk84";
  const struct {
    std::string root;
    int status;
    const char *said;  // in the message, or the answer
  } cases[] = {{board, 0, "pk84\n"},
               {"examples/boards/pk84", 2, "the library takes an absolute root only"},
               {"/no/such/board", 2, "no such folder"},
               {"/", 0, ""}};
  for (const auto &c : cases) {
    std::vector<std::string> command = tqutil_test::tqutil_command({"get", "model"});
    // env sets the variable for the tool alone, so the test process and later tests keep their
    // environment.
    command.insert(command.begin(), {"/usr/bin/env", "TQ_UTILS_ROOT=" + c.root});
    const auto r = tqutil_test::run_program(command);
    // Compares only whether it was refused: under "/" the host decides if there is a model, so 0
    // and 1 both pass.
    EXPECT_EQ(r.status == 2, c.status == 2) << c.root << ": " << r.err;
    if (c.status == 2) {
      EXPECT_NE(r.err.find(std::string("TQ_UTILS_ROOT: ") + c.said), std::string::npos) << r.err;
    } else if (*c.said != '\0') {
      EXPECT_EQ(r.out, c.said);
    }
  }
}

// The folder that holds the example boards exists but is none itself. Plain output then stays
// empty and the reason goes to the error stream, while --json still prints its members as null.
// Both exit 1.
TEST(Tool, InfoAndCableOnAFolderThatIsNoBoardSaySo) {
  const struct {
    std::vector<std::string> args;
    const char *json_member;
  } cases[] = {{{"info"}, "\"model\": null"}, {{"cable", "wan"}, "\"wan\": null"}};
  for (const auto &c : cases) {
    std::vector<std::string> args{"--root", TQ_EXAMPLE_BOARDS};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = tqutil(args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_NE(r.err.find("is no board"), std::string::npos) << r.err;
    args.push_back("--json");
    const auto json = tqutil(args);
    EXPECT_EQ(json.status, 1) << c.args[0];
    EXPECT_NE(json.out.find(c.json_member), std::string::npos) << json.out;
  }
}

TEST(Tool, ErrorCodes) {
  const auto r = tqutil({"err", "105"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "error auth type\n");  // JSON keeps the table's own text
  // A number without an entry is a missing answer, and text that is no number is a usage error.
  EXPECT_EQ(tqutil({"err", "50"}).status, 1);
  EXPECT_EQ(tqutil({"err", "x1"}).status, 2);
}

TEST(Tool, UsageErrorsExitTwoWithAReason) {
  // rfind() from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(tqutil({"cable", "--help"}).out.rfind("usage: tqutil [--root DIR] cable", 0), 0U);
  const struct {
    std::vector<std::string> args;
  } cases[] = {{{}},
               {{"frobnicate"}},
               {{"--root"}},
               {{"--root", "relative", "info"}},
               {{"--root", "/no/such/board", "info"}},
               {{"--bogus"}},
               {{"info", "extra"}}};
  for (const auto &c : cases) {
    const auto r = tqutil(c.args);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(c.args);
    EXPECT_FALSE(r.err.empty()) << testing::PrintToString(c.args);
  }
  EXPECT_EQ(tqutil({"--help"}).status, 0);
  EXPECT_EQ(tqutil({"--version"}).out, std::string("tqutil ") + TQ_PROJECT_VERSION + "\n");
}

// The parts are joined as text, so 1, 2 and 3 would have to equal "1.2.3". A version change has to
// be made in both places.
TEST(Tool, HeaderVersionIsTheProjectVersion) {
  const std::string header = std::to_string(TQ_UTILS_VERSION_MAJOR) + "." + std::to_string(TQ_UTILS_VERSION_MINOR) +
                             "." + std::to_string(TQ_UTILS_VERSION_PATCH);
  EXPECT_EQ(header, TQ_PROJECT_VERSION) << "include/tq-utils.h and project() in CMakeLists.txt";
}

}  // namespace
