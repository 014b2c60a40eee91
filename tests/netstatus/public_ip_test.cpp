/*
 * Checks how the public address is fetched: if the online test succeeds, the echo endpoints are
 * asked in turn until one gives a usable first line, and the last reply is recorded in
 * /tmp/pub_ip. EchoServices answers on the loopback ports of those endpoints and counts the
 * requests, which shows where the search stopped. A fetch therefore needs Port53 running, a
 * track_ip address that accepts and the Board in use before get_public_ip is called.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tq-utils.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "netstatus/echo_fixture.h"

namespace {

using namespace netstatus_test;

TEST(PublicIp, FirstLineOfTheFirstReplyThatFitsIsKept) {
  TQ_NEED_LOOPBACK_ECHO();
  struct Case {
    const char *what;
    std::vector<std::string> bodies;
    size_t size;
    std::string expected;
    // Expected requests for each endpoint, in order; the endpoints after the one whose reply was
    // kept must see none.
    std::vector<size_t> asked;
  };
  // 38 bytes with the newline, so it is turned down for its length although it contains an
  // address.
  const std::string page = "<html><body>203.0.113.7</body></html>\n";
  const std::vector<Case> cases = {
      {"12 bytes in 13", {"203.0.113.7\n", "10.1.2.3\n", "", ""}, 13, "203.0.113.7\n", {1, 0, 0, 0}},
      {"12 bytes in 12", {"203.0.113.7\n", "10.1.2.3\n", "", ""}, 12, "10.1.2.3\n", {1, 1, 0, 0}},
      {"page skipped", {page, "10.1.2.3", "", ""}, 64, "10.1.2.3", {1, 1, 0, 0}},
      {"30 bytes kept",
       {std::string(29, '7') + "\n", "10.1.2.3\n", "", ""},
       64,
       std::string(29, '7') + "\n",
       {1, 0, 0, 0}},
      {"31 bytes skipped", {std::string(30, '7') + "\n", "10.1.2.3\n", "", ""}, 64, "10.1.2.3\n", {1, 1, 0, 0}},
      {"first line only", {"198.51.100.1\nmore\n", "", "", ""}, 64, "198.51.100.1\n", {1, 0, 0, 0}},
      {"last endpoint", {"", "", "", "192.0.2.1\n"}, 64, "192.0.2.1\n", {1, 1, 1, 1}},
      {"nobody answers", {"", "", "", ""}, 64, "", {1, 1, 1, 1}},
  };
  tqtest::in_netns([&] {
    const Port53 port53;
    const tqtest::Board board;
    board.mkdir("/tmp");
    track(board, "127.0.0.1");
    const tqtest::UseBoard use(board);
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      // Built anew for each case, so that the request counts start at zero.
      const EchoServices echo(c.bodies);
      std::string buf(c.size, '\0');
      get_public_ip(buf.data(), buf.size());
      EXPECT_EQ(std::string(buf.c_str()), c.expected);
      EXPECT_EQ(echo.request_counts(), c.asked);
    }
    // The scratch file stays with the last reply.
    EXPECT_EQ(board.read("/tmp/pub_ip"), "");
  });
}

TEST(PublicIp, EndpointsAreAskedInOrderWithTheirPathsAndOnlyWhenOnline) {
  TQ_NEED_LOOPBACK_ECHO();
  tqtest::in_netns([] {
    const Port53 port53;
    const tqtest::Board board;
    board.mkdir("/tmp");
    const tqtest::UseBoard use(board);
    const std::vector<EchoEndpoint> endpoints = loopback_echo_endpoints();
    const EchoServices echo({"", "", "", "192.0.2.1\n"});

    // This address refuses on port 53, so the test counts as offline and no endpoint may be
    // contacted.
    track(board, "127.0.0.3");
    char ip[32] = "";
    get_public_ip(ip, sizeof ip);
    EXPECT_STREQ(ip, "");
    EXPECT_EQ(echo.request_counts(), (std::vector<size_t>{0, 0, 0, 0}));

    track(board, "127.0.0.1");
    // A null buffer must cause no request: the check below finds exactly one at each endpoint, and
    // the next call accounts for it.
    get_public_ip(nullptr, 32);
    get_public_ip(ip, sizeof ip);
    EXPECT_STREQ(ip, "192.0.2.1\n");
    for (size_t i = 0; i < endpoints.size(); ++i)
      EXPECT_EQ(echo.servers[i]->requests(), std::vector<std::string>{endpoints[i].path}) << "endpoint " << i;
    EXPECT_EQ(board.read("/tmp/pub_ip"), "192.0.2.1\n");
  });
}

// The server never ends its reply, so the client has to stop by itself. A complete first line is
// then still used, while a line that has not ended within the limit is dropped and the next
// endpoint asked.
TEST(PublicIp, AReplyWithoutEndIsCutAfterWhatCanBeUsed) {
  TQ_NEED_LOOPBACK_ECHO();
  struct Case {
    const char *what;
    std::string start;
    std::string expected;
    std::vector<size_t> asked;
  };
  const std::vector<Case> cases = {
      {"address, then filler", "203.0.113.7\n", "203.0.113.7\n", {1, 0, 0, 0}},
      {"one endless line", "203.0.113.7", "10.1.2.3\n", {1, 1, 0, 0}},
  };
  tqtest::in_netns([&] {
    const Port53 port53;
    const tqtest::Board board;
    board.mkdir("/tmp");
    track(board, "127.0.0.1");
    const tqtest::UseBoard use(board);
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      EchoServices echo({"", "10.1.2.3\n", "", ""});
      const std::string start = c.start;
      // Replaces the empty body given above for the first endpoint.
      echo.servers[0]->set_handler([start](const std::string &) { return HttpReply::without_end(start); });
      char ip[64] = "";
      const auto began = std::chrono::steady_clock::now();
      get_public_ip(ip, sizeof ip);
      // Well within the one second each service is given: the transfer was stopped, not timed out.
      EXPECT_LT(seconds_since(began), 0.5);
      EXPECT_EQ(std::string(ip), c.expected);
      EXPECT_EQ(echo.request_counts(), c.asked);
      // One byte more than the longest line accepted, so the record stays small although the body
      // has no end.
      EXPECT_LE(std::filesystem::file_size(board.path("/tmp/pub_ip")), 31U);
    }
  });
}

// What another local user may leave at /tmp/pub_ip, or put there while a download runs: the reply
// is never read back from it, and nothing is written through it.
TEST(PublicIp, TheRecordIsReplacedNeverReadBackNorWrittenThrough) {
  TQ_NEED_LOOPBACK_ECHO();
  struct Case {
    const char *what;
    // Puts the obstacle at the record's path, either before the call or, if swap_during_download
    // is set, from within the first endpoint's handler.
    std::function<void(const tqtest::Board &, const std::string &record)> plant;
    bool swap_during_download;
  };
  const std::vector<Case> cases = {
      {"link to a root-only file",
       [](const tqtest::Board &b, const std::string &record) {
         ASSERT_EQ(symlink(b.path("/secret").c_str(), record.c_str()), 0);
       },
       false},
      {"FIFO", [](const tqtest::Board &, const std::string &record) { ASSERT_EQ(mkfifo(record.c_str(), 0666), 0); },
       false},
      {"another user's file swapped in during the download",
       [](const tqtest::Board &b, const std::string &record) {
         // Unlinking first makes the planted file a new one, instead of changing the file that the
         // running call may have open.
         unlink(record.c_str());
         b.write("/tmp/pub_ip", "198.18.0.66\n");
         // Only root can give a file away; otherwise it stays our own and the ownership check
         // below shows less.
         if (geteuid() == 0) {
           EXPECT_EQ(chown(record.c_str(), 65534, 65534), 0);
         }
       },
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    tqtest::in_netns([&] {
      alarm(10);  // a call that blocks fails the case instead of the whole run
      const Port53 port53;
      const tqtest::Board board;
      board.mkdir("/tmp");
      board.write("/secret", "root-only\n", 0600);
      const std::string record = board.path("/tmp/pub_ip");
      track(board, "127.0.0.1");
      // The empty first reply forces a second request, so the swap has already happened when the
      // usable address arrives. Reading the record back at the wrong moment would give
      // 198.18.0.66.
      EchoServices echo({"", "203.0.113.9\n", "", ""});
      if (c.swap_during_download) {
        board.write("/tmp/pub_ip", "");
        echo.servers[0]->set_handler([&](const std::string &) {
          c.plant(board, record);
          return HttpReply::page(200, "");
        });
      } else {
        c.plant(board, record);
      }
      // A failed ASSERT inside plant returns only from that lambda, so the case has to be ended
      // here.
      if (testing::Test::HasFatalFailure()) return;
      const tqtest::UseBoard use(board);
      char ip[64] = "";
      get_public_ip(ip, sizeof ip);
      EXPECT_STREQ(ip, "203.0.113.9\n");
      EXPECT_EQ(board.read("/secret"), "root-only\n");
      struct stat st {};
      // lstat does not follow links, so a symlink left in place would fail the regular-file check
      // instead of passing through its target.
      ASSERT_EQ(lstat(record.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_uid, geteuid());
      EXPECT_EQ(board.read("/tmp/pub_ip"), "203.0.113.9\n");
    });
  }
}

}  // namespace
