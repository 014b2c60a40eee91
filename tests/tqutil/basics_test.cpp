#include <gtest/gtest.h>
#include <tq-utils.h>

#include <string>

#include "run_tool.h"

namespace {

using tqutil_test::on_example;
using tqutil_test::tqutil;

TEST(Tool, InfoShowsTheBoard) {
  const auto r = on_example("pk84", {"info"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("model                pk84\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("country_code         US\n"), std::string::npos) << "override wins: " << r.out;
  EXPECT_NE(r.out.find("microsd              -\n"), std::string::npos) << r.out;
}

TEST(Tool, GetPrintsOneValueOrFails) {
  EXPECT_EQ(on_example("pk84", {"get", "model"}).out, "pk84\n");
  EXPECT_EQ(on_example("pk84", {"get", "wan"}).out, "eth1\n");
  const auto absent = on_example("pk84", {"get", "microsd"});
  EXPECT_EQ(absent.status, 1);
  EXPECT_EQ(absent.out, "");
  const auto unknown = on_example("pk84", {"get", "no_such_value"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err.find("--help"), unknown.err.rfind("--help")) << "one hint: " << unknown.err;
}

TEST(Tool, RootTakesBothForms) {
  const std::string board = std::string(TQ_EXAMPLE_BOARDS) + "/pk84";
  EXPECT_EQ(tqutil({"--root=" + board, "get", "model"}).out, "pk84\n");
  EXPECT_EQ(tqutil({"--root=", "get", "model"}).status, 2);
  // Resolved as text: the missing folder is never looked up.
  EXPECT_EQ(tqutil({"--root", board + "/no-such/./..//", "get", "model"}).out, "pk84\n");
}

TEST(Tool, InfoOnAFolderThatIsNoBoardSaysSo) {
  const auto r = tqutil({"--root", TQ_EXAMPLE_BOARDS, "info"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("is no board"), std::string::npos) << r.err;
}

TEST(Tool, ErrorCodes) {
  const auto r = tqutil({"err", "105"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "error auth type\n");  // JSON keeps the table's own text
  EXPECT_EQ(tqutil({"err", "50"}).status, 1);
  EXPECT_EQ(tqutil({"err", "x1"}).status, 2);
}

TEST(Tool, UsageErrorsExitTwoWithAReason) {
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

TEST(Tool, HeaderVersionIsTheProjectVersion) {
  const std::string header = std::to_string(TQ_UTILS_VERSION_MAJOR) + "." + std::to_string(TQ_UTILS_VERSION_MINOR) +
                             "." + std::to_string(TQ_UTILS_VERSION_PATCH);
  EXPECT_EQ(header, TQ_PROJECT_VERSION) << "include/tq-utils.h and project() in CMakeLists.txt";
}

}  // namespace
