/*
 * Runs tq_curl against small servers inside a network sandbox and judges each download three ways:
 * the return value, what the output file holds afterwards, and which requests the server saw. A
 * server's handler maps the requested path to a reply, so each test scripts its own pages,
 * redirects or silence. The second argument is a limit in milliseconds, and the timing tests
 * measure the call around it. Boards, servers and certificates are created inside the body given
 * to in_netns.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/http_responder.h"
#include "support/netns_sandbox.h"

namespace {

using tqtest::HttpReply;
using tqtest::HttpResponder;

// The steady clock keeps the time bounds below valid even if the system time is changed during a
// run.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(HttpDownload, ErrorPageIsSavedAsAnyBodyAndOneRedirectIsFollowed) {
  TQ_NEED_NETNS();
  tqtest::in_netns([] {
    const tqtest::Board board;
    // Taken after the board exists and before the server does, so a descriptor that a download
    // left open shows up as a difference at the end.
    const int fds_before = tqtest::open_fd_count();
    {
      HttpResponder server([](const std::string &target) {
        if (target == "/missing") return HttpReply::page(404, "no such page\n");
        if (target == "/old") return HttpReply::redirect("/new");
        if (target == "/new") return HttpReply::page(200, "second body\n");
        return HttpReply::page(500, "");
      });
      const std::string out = board.path("/out");

      // The HTTP status does not decide the result: a 404 still returns 0 and its page is saved
      // like any other body.
      EXPECT_EQ(tq_curl(server.url("/missing").c_str(), 1000, out.c_str()), 0);
      EXPECT_EQ(tqtest::read_file_at(out), "no such page\n");

      // A limit of 0 sets none; the redirect lands in the same file, replacing what was there.
      EXPECT_EQ(tq_curl(server.url("/old").c_str(), 0, out.c_str()), 0);
      EXPECT_EQ(tqtest::read_file_at(out), "second body\n");
      // The exact list also shows that nothing is asked for twice and that /new was reached only
      // through /old.
      EXPECT_EQ(server.requests(), (std::vector<std::string>{"/missing", "/old", "/new"}));
    }
    // Counted once the responder is gone: it may close its end of a connection after the client is done.
    EXPECT_EQ(tqtest::open_fd_count(), fds_before);
  });
}

TEST(HttpDownload, ServerThatDoesNotAnswerInTimeGivesFailureAndAnEmptyFile) {
  TQ_NEED_NETNS();
  tqtest::in_netns([] {
    const tqtest::Board board;
    // The file starts with content so that the empty read at the end proves the failed download
    // truncated it.
    board.write("/out", "old content");
    HttpResponder server([](const std::string &) { return HttpReply::no_answer(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tq_curl(server.url("/").c_str(), 1000, board.path("/out").c_str()), -1);
    const double took = seconds_since(start);
    // The limit is 1000 ms: the lower bound shows the call really waited, the upper one leaves
    // slack for a loaded machine.
    EXPECT_GT(took, 0.9);
    EXPECT_LT(took, 3.0);
    EXPECT_EQ(board.read("/out"), "");
  });
}

TEST(HttpDownload, WithoutALimitOrWithANegativeOneConnectingStillGivesUpAfterFiveSeconds) {
  TQ_NEED_NETNS();
  tqtest::in_netns([] {
    const tqtest::Board board;
    const tqtest::SilentListener silent("127.0.0.1", 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/";
    for (const int limit : {0, -1}) {
      SCOPED_TRACE(limit);
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(tq_curl(url.c_str(), limit, board.path("/out").c_str()), -1);
      const double took = seconds_since(start);
      // The expected five seconds are checked as 4.5 to 8.0, once for each limit, so this test
      // needs about ten seconds to run.
      EXPECT_GT(took, 4.5);
      EXPECT_LT(took, 8.0);
    }
    // A negative limit is no limit at all on the transfer itself.
    HttpResponder server([](const std::string &) { return HttpReply::page(200, "body\n"); });
    // INT_MIN is the far end of the range and has no positive counterpart in an int, so it covers
    // arithmetic on the limit that -1 would not.
    for (const int limit : {-1, INT_MIN}) {
      EXPECT_EQ(tq_curl(server.url("/").c_str(), limit, board.path("/out").c_str()), 0) << limit;
      EXPECT_EQ(board.read("/out"), "body\n");
    }
  });
}

TEST(HttpDownload, OnlyHttpAndHttpsAreSpokenAlsoAfterARedirect) {
  TQ_NEED_NETNS();
  tqtest::in_netns([] {
    const tqtest::Board board;
    board.write("/root-only", "secret\n", 0600);
    const std::string secret_url = "file://" + board.path("/root-only");
    // The handler refers to secret_url instead of copying it, so the string must be declared
    // before the server and outlive it.
    HttpResponder server([&](const std::string &target) {
      if (target == "/to-file") return HttpReply::redirect(secret_url);
      if (target == "/to-ftp") return HttpReply::redirect("ftp://127.0.0.1:21/");
      return HttpReply::page(200, "web\n");
    });
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    struct Case {
      std::string url;
      int result;
      std::string saved;
    };
    const std::vector<Case> cases = {
        {secret_url, -1, ""},
        {"FILE://" + board.path("/root-only"), -1, ""},
        {server.url("/to-file"), -1, ""},
        {server.url("/to-ftp"), -1, ""},
        {host + "/plain", 0, "web\n"},  // no scheme: libcurl takes it as http
    };
    for (const Case &c : cases) {
      EXPECT_EQ(tq_curl(c.url.c_str(), 2000, board.path("/out").c_str()), c.result) << c.url;
      EXPECT_EQ(board.read("/out"), c.saved) << c.url;
    }
    // The two direct file URLs leave no trace here, and each refused redirect shows just the
    // request that produced it.
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/to-file", "/to-ftp", "/plain"}));
  });
}

TEST(HttpDownload, AtMostTenRedirectsAreFollowed) {
  TQ_NEED_NETNS();
  tqtest::in_netns([] {
    const tqtest::Board board;
    // /hop/N redirects N more times before the body; /loop redirects to itself.
    HttpResponder server([](const std::string &target) {
      if (target == "/loop") return HttpReply::redirect("/loop");
      // "/hop/10" yields 10. std::stoi throws when no number follows, so this handler serves only
      // /hop/N and /loop.
      const int left = std::stoi(target.substr(std::string("/hop/").size()));
      return left == 0 ? HttpReply::page(200, "landed\n") : HttpReply::redirect("/hop/" + std::to_string(left - 1));
    });
    const std::string out = board.path("/out");
    EXPECT_EQ(tq_curl(server.url("/hop/10").c_str(), 2000, out.c_str()), 0);
    EXPECT_EQ(board.read("/out"), "landed\n");
    // Targets 10 down to 0 make eleven requests, joined by ten redirects.
    EXPECT_EQ(server.requests().size(), 11U);
    EXPECT_EQ(tq_curl(server.url("/hop/11").c_str(), 2000, out.c_str()), -1);
    // /hop/11 is asked for 11 down to 1: the eleventh reply is one redirect too many, so /hop/0 is
    // never requested and the total grows by 11 to 22. /loop ends the same way, at 33.
    EXPECT_EQ(server.requests().size(), 22U);
    EXPECT_EQ(tq_curl(server.url("/loop").c_str(), 2000, out.c_str()), -1);
    EXPECT_EQ(server.requests().size(), 33U);
  });
}

TEST(HttpDownload, BadArgumentsAndUnwritableOutputsFailWithoutDownloading) {
  TQ_NEED_NETNS();
  tqtest::in_netns([] {
    const tqtest::Board board;
    board.write("/kept", "untouched");
    HttpResponder server([](const std::string &) { return HttpReply::page(200, "body\n"); });
    const std::string url = server.url("/");
    const std::string missing_dir = board.path("/no/such/dir/out");

    // With no URL the output is not even opened for writing, unlike a failed transfer, which
    // leaves the file empty.
    EXPECT_EQ(tq_curl(nullptr, 1000, board.path("/kept").c_str()), -1);
    EXPECT_EQ(board.read("/kept"), "untouched");
    EXPECT_EQ(tq_curl(url.c_str(), 1000, nullptr), -1);
    EXPECT_EQ(tq_curl(url.c_str(), 1000, missing_dir.c_str()), -1);
    EXPECT_TRUE(server.requests().empty()) << "a request was sent though there was nowhere to save it";

    // A write that fails at the end (the disk full) is a failure, not a saved download.
    EXPECT_EQ(tq_curl(url.c_str(), 1000, "/dev/full"), -1);
    // /dev/full can be opened, so this request does go out; the error comes only when the body is
    // written, or flushed if it was buffered.
    EXPECT_EQ(server.requests().size(), 1U);
  });
}

TEST(HttpDownload, SecureServerMustPresentATrustedCertificateForTheHost) {
  TQ_NEED_NETNS();
  // The helper returns the reason as text, or nullptr when mounts work, so the pointer is both the
  // condition and the skip message.
  if (const char *why = tqtest::private_mounts_unavailable()) GTEST_SKIP() << why;
  tqtest::in_netns([] {
    const tqtest::Board board;
    const std::string out = board.path("/out");
    const auto serve = [](const std::string &) { return HttpReply::page(200, "secret\n"); };
    const tqtest::TlsIdentity right_host = tqtest::make_self_signed("IP:127.0.0.1");
    const tqtest::TlsIdentity other_host = tqtest::make_self_signed("DNS:other.example");

    {  // Not signed by any authority the system trusts.
      HttpResponder server(serve, 0, &right_host);
      EXPECT_EQ(tq_curl(server.url("/").c_str(), 2000, out.c_str()), -1);
      EXPECT_EQ(tqtest::read_file_at(out), "");
    }

    // Both certificates become trusted, so the last case can fail only over the host name and not
    // over the issuer.
    tqtest::trust_only(right_host.cert_pem + other_host.cert_pem);
    // A fatal assertion leaves only the function it is in, so this body has to stop itself when
    // the setup failed.
    if (testing::Test::HasFatalFailure()) return;
    {  // Trusted and naming the host: the setup itself works.
      HttpResponder server(serve, 0, &right_host);
      EXPECT_EQ(tq_curl(server.url("/").c_str(), 2000, out.c_str()), 0);
      EXPECT_EQ(tqtest::read_file_at(out), "secret\n");
    }
    {  // Trusted, but issued for another host.
      HttpResponder server(serve, 0, &other_host);
      EXPECT_EQ(tq_curl(server.url("/").c_str(), 2000, out.c_str()), -1);
      // The previous case left "secret\n" in this file, so an empty read shows it was truncated
      // and nothing from the wrong host was kept.
      EXPECT_EQ(tqtest::read_file_at(out), "");
    }
  });
}

}  // namespace
