#include <gtest/gtest.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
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

// What a folder holds, sorted: a download's temporary file must not outlive the call.
std::vector<std::string> folder_names(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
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

TEST(HttpDownload, ServerThatDoesNotAnswerInTimeGivesFailureAndKeepsTheOldFile) {
  TQ_NEED_NETNS();
  tqtest::in_netns([] {
    const tqtest::Board board;
    board.write("/out", "old content");
    // The responder holds the connection until its client gives up: returning at all shows the limit.
    HttpResponder server([](const std::string &) { return HttpReply::no_answer(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tq_curl(server.url("/").c_str(), 1000, board.path("/out").c_str()), -1);
    EXPECT_GT(seconds_since(start), 0.9);
    EXPECT_EQ(board.read("/out"), "old content");
    EXPECT_EQ(folder_names(board.path("/")), (std::vector<std::string>{"out"}));
  });
}

TEST(HttpDownload, WithoutALimitOrWithANegativeOneConnectingStillGivesUpAfterFiveSeconds) {
  TQ_NEED_NETNS();
  tqtest::in_netns([] {
    const tqtest::Board board;
    // A connect that never completes: only the 5 s limit ends it (libcurl's own is 300 s, past
    // the test's time limit).
    const tqtest::SilentListener silent("127.0.0.1", 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/";
    for (const int limit : {0, -1}) {
      SCOPED_TRACE(limit);
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(tq_curl(url.c_str(), limit, board.path("/out").c_str()), -1);
      EXPECT_GT(seconds_since(start), 4.5);
    }
    // A negative limit is no limit at all on the transfer itself.
    HttpResponder server([](const std::string &) { return HttpReply::page(200, "body\n"); });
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

    EXPECT_EQ(tq_curl(nullptr, 1000, board.path("/kept").c_str()), -1);
    EXPECT_EQ(board.read("/kept"), "untouched");
    EXPECT_EQ(tq_curl(url.c_str(), 1000, nullptr), -1);
    EXPECT_EQ(tq_curl(url.c_str(), 1000, missing_dir.c_str()), -1);
    EXPECT_TRUE(server.requests().empty()) << "a request was sent though there was nowhere to save it";

    // A folder, or a device node, is never written to or replaced, and nothing is fetched for it.
    board.mkdir("/folder");
    for (const std::string &path : {std::string("/dev/full"), std::string("/dev/null"), board.path("/folder")}) {
      EXPECT_EQ(tq_curl(url.c_str(), 1000, path.c_str()), -1) << path;
      struct stat st {};
      EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
      EXPECT_FALSE(S_ISREG(st.st_mode)) << path;
    }
    EXPECT_TRUE(server.requests().empty());
  });
}

// Another user may plant anything at a path in a sticky folder such as /tmp before we download there.
TEST(HttpDownload, TheOutputIsReplacedWholeNeverWrittenThroughWhatWasAtThePath) {
  TQ_NEED_NETNS();
  tqtest::in_netns([] {
    alarm(60);  // a FIFO that blocks the open ends the test instead of hanging it
    umask(027);
    const tqtest::Board board;
    board.write("/victim", "victim\n", 0600);
    HttpResponder server([](const std::string &target) {
      return target == "/stall" ? HttpReply::no_answer() : HttpReply::page(200, "body\n");
    });
    const std::string out = board.path("/out");
    struct Case {
      const char *name;
      std::function<void()> plant;
      mode_t mode;  // of the downloaded file
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, 0640},  // 0666 less the umask, as fopen creates
        {"FIFO", [&] { ASSERT_EQ(mkfifo(out.c_str(), 0666), 0); }, 0640},
        {"link to a 0600 file", [&] { ASSERT_EQ(symlink(board.path("/victim").c_str(), out.c_str()), 0); }, 0640},
        {"dangling link", [&] { ASSERT_EQ(symlink(board.path("/created").c_str(), out.c_str()), 0); }, 0640},
        {"our own 0600 file", [&] { board.write("/out", "old\n", 0600); }, 0600},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      c.plant();
      EXPECT_EQ(tq_curl(server.url("/").c_str(), 2000, out.c_str()), 0);
      struct stat st {};
      ASSERT_EQ(lstat(out.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, c.mode);
      EXPECT_EQ(board.read("/out"), "body\n");
      EXPECT_EQ(board.read("/victim"), "victim\n");
      EXPECT_EQ(folder_names(board.path("/")), (std::vector<std::string>{"out", "victim"}));
      board.remove("/out");
    }
    // A transfer that fails leaves the file as it was, never a part of the new body.
    board.write("/out", "old\n");
    EXPECT_EQ(tq_curl(server.url("/stall").c_str(), 500, out.c_str()), -1);
    EXPECT_EQ(board.read("/out"), "old\n");
    EXPECT_EQ(folder_names(board.path("/")), (std::vector<std::string>{"out", "victim"}));
  });
}

// Bytes free on the file system holding `path`, as an unprivileged writer may use them.
unsigned long long free_bytes(const std::string &path) {
  struct statvfs fs {};
  if (statvfs(path.c_str(), &fs) != 0) return 0;
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
}

TEST(HttpDownload, ADownloadLeavesItsFileSystemTheReserve) {
  TQ_NEED_NETNS();
  if (const char *why = tqtest::private_mounts_unavailable()) GTEST_SKIP() << why;
  tqtest::in_netns([] {
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    const tqtest::Board board;
    board.mkdir("/small");
    const std::string dir = board.path("/small");
    // 4 MiB, as a router's /tmp is small: the reserve is its 1 MiB minimum.
    ASSERT_EQ(mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4m"), 0) << std::strerror(errno);
    const unsigned long long empty = free_bytes(dir);
    const std::string mib(1 << 20, 'x');
    HttpResponder server([&](const std::string &target) {
      if (target == "/two-mib") return HttpReply::until_close(mib + mib);
      if (target == "/three-and-a-half-mib") return HttpReply::until_close(mib + mib + mib + mib.substr(0, 1 << 19));
      HttpReply reply = HttpReply::without_end(mib);
      if (target == "/claims-a-tib") reply.length = "1099511627776";
      return reply;
    });
    const std::string out = dir + "/out";
    // Leaves 2 MiB: saved.
    ASSERT_EQ(tq_curl(server.url("/two-mib").c_str(), 0, out.c_str()), 0);
    EXPECT_EQ(tqtest::read_file_at(out).size(), 2U << 20);
    const unsigned long long with_old = free_bytes(dir);

    const char *const refused[] = {"/three-and-a-half-mib", "/endless", "/claims-a-tib"};
    for (const char *target : refused) {
      SCOPED_TRACE(target);
      EXPECT_EQ(tq_curl(server.url(target).c_str(), 0, out.c_str()), -1);
      EXPECT_EQ(tqtest::read_file_at(out).size(), 2U << 20);
      EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"out"}));
      EXPECT_EQ(free_bytes(dir), with_old);
    }
    // The claimed length alone was refused: not a byte of that body was written.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_MODIFY), 0);
    char events[4096];
    EXPECT_EQ(tq_curl(server.url("/claims-a-tib").c_str(), 0, out.c_str()), -1);
    EXPECT_EQ(read(watch, events, sizeof events), -1) << "the body was written";
    close(watch);
    EXPECT_LT(with_old, empty);
  });
}

TEST(HttpDownload, SecureServerMustPresentATrustedCertificateForTheHost) {
  TQ_NEED_NETNS();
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

    tqtest::trust_only(right_host.cert_pem + other_host.cert_pem);
    if (testing::Test::HasFatalFailure()) return;
    {  // Trusted and naming the host: the setup itself works.
      HttpResponder server(serve, 0, &right_host);
      EXPECT_EQ(tq_curl(server.url("/").c_str(), 2000, out.c_str()), 0);
      EXPECT_EQ(tqtest::read_file_at(out), "secret\n");
    }
    {  // Trusted, but issued for another host: the file keeps what the last good download left.
      HttpResponder server(serve, 0, &other_host);
      EXPECT_EQ(tq_curl(server.url("/").c_str(), 2000, out.c_str()), -1);
      EXPECT_EQ(tqtest::read_file_at(out), "secret\n");
    }
  });
}

}  // namespace
