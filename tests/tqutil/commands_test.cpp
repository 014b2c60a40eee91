/*
 * Runs the tqutil program with given arguments and sometimes text on standard input, then compares
 * its exit status, standard output and standard error with exact expectations. The status carries
 * much of the meaning: 0 for success or a positive verdict, 1 for a negative verdict or a failed
 * operation, and 2 for a request that cannot be understood. The exec command is the exception, as
 * it hands on the status of the program it ran. No test here sets a board root; a scratch board
 * merely holds a data file. Checks that lean on the machine itself, such as its interface list or
 * sha256sum, are skipped when that is not available.
 */
#include <gtest/gtest.h>

#include "run_tool.h"
#include "support/emulator.h"
#include "support/fixture.h"

namespace {

using tqutil_test::tqutil;

// One bad value makes the whole run exit 1, yet the remaining values are still answered, one line
// apiece in the order given.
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
  // 65536 is one past the top. The last value does not fit in 64 bits, so it shows that an
  // overflowing number is refused rather than wrapped into range.
  for (const char *bad : {"65536", "80a", "", "-1", "99999999999999999999"})
    EXPECT_EQ(tqutil({"check", "port", bad}).status, 1) << bad;
  // Status 2 separates a wrong call, here an unknown kind or a subnet without its mask, from the
  // verdict "invalid", which is 1.
  EXPECT_EQ(tqutil({"check", "colour", "x"}).status, 2);
  EXPECT_EQ(tqutil({"check", "subnet", "10.0.0.0"}).status, 2);
}

TEST(ToolScreen, ReportsShellRiskInRequestParameters) {
  const auto risky = tqutil({"screen"}, R"({"params": {"ip": "1.2.3.4; reboot"}})");
  EXPECT_EQ(risky.status, 1);
  EXPECT_NE(risky.out.find("risky"), std::string::npos);
  // The semicolon in hostname does not count because that member is exempt from screening, while
  // ip is looked at. Leaving the file out and giving "-" both read standard input.
  const auto clean = tqutil({"screen", "-"}, R"({"hostname": "a;b", "ip": "1.2.3.4"})");
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_EQ(clean.out, "clean\n");
  EXPECT_EQ(risky.out, "risky: .params.ip holds shell metacharacters\n");
  EXPECT_EQ(tqutil({"screen"}, "{not json").status, 2);
  const auto unreadable = tqutil({"screen", "/no/such/file"});
  EXPECT_EQ(unreadable.status, 2) << "unreadable is no verdict";
  EXPECT_EQ(unreadable.out, "");
}

TEST(ToolAwg, PrintsCleanedSettingsAndReportsDroppedKeys) {
  const auto r = tqutil({"awg", "check", "--report"}, "[Interface]\nJc = 4\nS1 = 99999\nI1 = <b 0xAB>\n");
  // The good keys are still printed when another is dropped, so a caller has to look at the status
  // to learn that the output is incomplete.
  EXPECT_EQ(r.status, 1) << "a key was dropped: " << r.err;
  EXPECT_EQ(r.out, "Jc = 4\nI1 = <b 0xab>\n");
  EXPECT_NE(r.err.find("S1    yes    dropped"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Jc    yes    accepted"), std::string::npos) << r.err;
  EXPECT_EQ(tqutil({"awg", "lint"}).status, 2);
}

TEST(ToolAwg, ExitsOneUnlessEveryGivenKeyIsTaken) {
  // Text without a single recognised key, be it empty or holding just PrivateKey, counts as a
  // failure too, because nothing was taken from it.
  const struct {
    const char *text;
    int status;
  } cases[] = {{"Jc = 4\nJmin = 10\nJmax = 50\n", 0},
               {"Jc = 4\nJmin = 99999\n", 1},
               {"", 1},
               {"[Interface]\nPrivateKey = x\n", 1},
               {"Jc = junk\n", 1}};
  for (const auto &c : cases) {
    const auto r = tqutil({"awg", "check"}, c.text);
    EXPECT_EQ(r.status, c.status) << c.text << r.err;
    // Standard error is empty exactly when the status is 0, so a failing check says why even
    // without --report.
    EXPECT_EQ(r.err.empty(), c.status == 0) << c.text << r.err;
  }
}

TEST(ToolAwg, ReportReadsLinesAsTheLibraryDoes) {
  // A carriage return inside the key and a line cut before its key: given is what the parser saw.
  const auto r = tqutil({"awg", "check", "--report"}, "J\rc = 12\n" + std::string(10239, ' ') + "S1 = 5\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Jc = 12\n");
  EXPECT_EQ(r.err, "key   given  result\nJc    yes    accepted\n");
}

TEST(ToolExec, RunsWithoutAShellAndExitsWithTheStatus) {
  const auto r = tqutil({"exec", "--", "sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err\n");
  // With no shell in between, "$(id)" and ";" reach echo as plain arguments and come out
  // unchanged.
  const auto literal = tqutil({"exec", "--", "echo", "$(id)", ";", "x"});
  EXPECT_EQ(literal.out, "$(id) ; x\n");
  EXPECT_EQ(tqutil({"exec", "--", "/no/such/program"}).status, 127);
  EXPECT_EQ(tqutil({"exec"}).status, 2);
}

}  // namespace

namespace {

// The argument of sha256 is the text itself, whereas md5sum takes file names; "-" means standard
// input for both.
TEST(ToolDigests, Sha256Md5AndBase64) {
  EXPECT_EQ(tqutil({"sha256", "abc"}).out, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
  EXPECT_EQ(tqutil({"sha256", "-"}, "abc").out, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
  EXPECT_EQ(tqutil({"md5sum", "-"}, "abc").out, "900150983cd24fb0d6963f7d28e17f72  -\n");
  EXPECT_EQ(tqutil({"base64", "encode"}, "hello").out, "aGVsbG8=\n");
  EXPECT_EQ(tqutil({"base64", "decode"}, "aGVs\nbG8=\n").out, "hello");
  // "hello" ends in the sextets b, G, 8, where 8 stands for 60 (111100) and its last two bits are
  // padding. The 9 used here is 61 (111101), which leaves a one in that padding.
  EXPECT_EQ(tqutil({"base64", "decode"}, "aGVsbG9=").status, 1);  // carried bits must be zero
  const auto missing = tqutil({"md5sum", "/no/such/file"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(missing.err.empty());
  EXPECT_EQ(tqutil({"md5sum", "/dev/null"}).out, "d41d8cd98f00b204e9800998ecf8427e  /dev/null\n");
}

TEST(ToolDigests, StandardInputIsHashedWholeBytesAsTheyAre) {
  // Past one read and holding NUL bytes: the same digest as the file of those bytes.
  std::string data;
  // A period of 251 does not line up with buffer sizes that are powers of two, so a lost or
  // repeated block would change the digest. The first byte is already NUL, which would cut a C
  // string to nothing.
  for (int i = 0; i < 100000; ++i) data += static_cast<char>(i % 251);
  const tqtest::Board scratch;
  scratch.write("/data", data);
  const auto file = tqutil({"md5sum", scratch.path("/data")});
  const auto piped = tqutil({"md5sum", "-"}, data);
  ASSERT_EQ(file.status, 0);
  // Just the 32 hex digits are compared, as the names printed after them differ: a path against
  // "-".
  EXPECT_EQ(piped.out.substr(0, 32), file.out.substr(0, 32));
  const auto coreutils = tqutil_test::run_program({"/bin/sh", "-c", "sha256sum"}, data);
  // Without sha256sum the shell exits with a nonzero status, and this cross-check is left out.
  if (coreutils.status == 0) {
    EXPECT_EQ(tqutil({"sha256", "-"}, data).out, coreutils.out.substr(0, 64) + "\n");
  }
}

TEST(ToolNet, LoopbackInterface) {
  if (const char *why = tqtest::interface_list_unreadable()) GTEST_SKIP() << why;
  const auto r = tqutil({"net", "ifstats", "lo"});
  EXPECT_EQ(r.status, 0);
  // rfind with position 0 tests for a prefix; the traffic counters that follow vary from run to
  // run.
  EXPECT_EQ(r.out.rfind("address 127.0.0.1\nnetmask 255.0.0.0\n", 0), 0U) << r.out;
  EXPECT_EQ(tqutil({"net", "ip", "lo"}).out.rfind("ipv4 127.0.0.1\n", 0), 0U);
  EXPECT_EQ(tqutil({"net", "ifstats", "no-such-if0"}).status, 1);
  EXPECT_EQ(tqutil({"net", "ip"}).status, 2);
}

}  // namespace
