#include <gtest/gtest.h>

#include "run_tool.h"

namespace {

using tqutil_test::tqutil;

TEST(ToolCheck, ValidatorsAnswerPerValue) {
  const auto r = tqutil({"check", "ip", "192.168.8.1", "300.1.1.1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "192.168.8.1: valid\n300.1.1.1: invalid\n");
  EXPECT_EQ(tqutil({"check", "mask", "255.255.255.0"}).status, 0);
  EXPECT_EQ(tqutil({"check", "mask", "255.0.255.0"}).status, 1);
  EXPECT_EQ(tqutil({"check", "subnet", "10.0.0.0", "255.0.0.0"}).status, 0);
  EXPECT_EQ(tqutil({"check", "subnet", "10.0.0.1", "255.0.0.0"}).status, 1);
  EXPECT_EQ(tqutil({"check", "allowip", "10.0.0.0/8"}).status, 0);
  EXPECT_EQ(tqutil({"check", "port", "65535"}).status, 0);
  for (const char *bad : {"65536", "80a", "", "-1", "99999999999999999999"})
    EXPECT_EQ(tqutil({"check", "port", bad}).status, 1) << bad;
  EXPECT_EQ(tqutil({"check", "colour", "x"}).status, 2);
  EXPECT_EQ(tqutil({"check", "subnet", "10.0.0.0"}).status, 2);
}

TEST(ToolScreen, ReportsShellRiskInRequestParameters) {
  const auto risky = tqutil({"screen"}, R"({"params": {"ip": "1.2.3.4; reboot"}})");
  EXPECT_EQ(risky.status, 1);
  EXPECT_NE(risky.out.find("risky"), std::string::npos);
  const auto clean = tqutil({"screen", "-"}, R"({"hostname": "a;b", "ip": "1.2.3.4"})");
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_EQ(clean.out, "clean\n");
  EXPECT_EQ(tqutil({"screen"}, "{not json").status, 2);
  EXPECT_EQ(tqutil({"screen", "/no/such/file"}).status, 1);
}

TEST(ToolAwg, PrintsCleanedSettingsAndReportsDroppedKeys) {
  const auto r = tqutil({"awg", "check", "--report"}, "[Interface]\nJc = 4\nS1 = 99999\nI1 = <b 0xAB>\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Jc = 4\nI1 = <b 0xab>\n");
  EXPECT_NE(r.err.find("S1    yes    dropped"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Jc    yes    accepted"), std::string::npos) << r.err;
  EXPECT_EQ(tqutil({"awg", "lint"}).status, 2);
}

TEST(ToolExec, RunsWithoutAShellAndExitsWithTheStatus) {
  const auto r = tqutil({"exec", "--", "sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err\n");
  const auto literal = tqutil({"exec", "--", "echo", "$(id)", ";", "x"});
  EXPECT_EQ(literal.out, "$(id) ; x\n");
  EXPECT_EQ(tqutil({"exec", "--", "/no/such/program"}).status, 1);
  EXPECT_EQ(tqutil({"exec"}).status, 2);
}

}  // namespace
