#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture.h"
#include "support/http_responder.h"
#include "support/netns_sandbox.h"
#include "support/seccomp_filter.h"

namespace {

using tqtest::HttpReply;
using tqtest::HttpResponder;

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
    const int fds_before = tqtest::open_fd_count();
    {
      HttpResponder server([](const std::string &target) {
        if (target == "/missing") return HttpReply::page(404, "no such page\n");
        if (target == "/old") return HttpReply::redirect("/new");
        if (target == "/new") return HttpReply::page(200, "second body\n");
        return HttpReply::page(500, "");
      });
      const std::string out = board.path("/out");

      EXPECT_EQ(tq_curl(server.url("/missing").c_str(), 1000, out.c_str()), 0);
      EXPECT_EQ(tqtest::read_file_at(out), "no such page\n");

      // A limit of 0 sets none; the redirect lands in the same file, replacing what was there.
      EXPECT_EQ(tq_curl(server.url("/old").c_str(), 0, out.c_str()), 0);
      EXPECT_EQ(tqtest::read_file_at(out), "second body\n");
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
      const int left = std::stoi(target.substr(std::string("/hop/").size()));
      return left == 0 ? HttpReply::page(200, "landed\n") : HttpReply::redirect("/hop/" + std::to_string(left - 1));
    });
    const std::string out = board.path("/out");
    EXPECT_EQ(tq_curl(server.url("/hop/10").c_str(), 2000, out.c_str()), 0);
    EXPECT_EQ(board.read("/out"), "landed\n");
    EXPECT_EQ(server.requests().size(), 11U);
    EXPECT_EQ(tq_curl(server.url("/hop/11").c_str(), 2000, out.c_str()), -1);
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

// What a download's new file meets on other file systems and kernels, simulated in a throwaway
// test child with seccomp.

constexpr unsigned kArgLow = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0 : 4;  // of a 64-bit argument
constexpr unsigned kOpenatFlags = offsetof(seccomp_data, args[2]) + kArgLow;

// As a file system without unnamed files answers: an open with O_TMPFILE fails with EOPNOTSUPP.
bool refuse_unnamed_files() {
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kOpenatFlags),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  return tqtest::install_seccomp_filter(code, sizeof code / sizeof code[0]);
}

// Every call in `calls` fails with `error` without running, as on a failing disk.
bool fail_calls(const std::vector<long> &calls, int error) {
  std::vector<sock_filter> code{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  for (const long call : calls) {
    code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 0, 1));
    code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<__u32>(error)));
  }
  code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return tqtest::install_seccomp_filter(code.data(), code.size());
}

const std::vector<long> kRenameCalls = {
#ifdef SYS_rename
    SYS_rename,
#endif
#ifdef SYS_renameat
    SYS_renameat,
#endif
    SYS_renameat2};

constexpr uid_t kOtherUser = 65534;

// Another user plants a file ("planted\n", theirs) at the first name beginning with `prefix` that
// this thread is about to create or link to, just before the kernel runs the call. For the rest of
// the process; false where the kernel cannot hand system calls to a supervisor.
class NamePlanter {
 public:
  explicit NamePlanter(std::string prefix) : state_(std::make_shared<State>()) { state_->prefix = std::move(prefix); }

  bool start() {
    std::promise<int> listener;
    std::future<int> ready = listener.get_future();
    // Started before the filter, which it must not inherit: its own creations are not intercepted.
    std::thread([state = state_, ready = std::move(ready)]() mutable { state->supervise(ready.get()); }).detach();
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kOpenatFlags),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_CREAT, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    const int fd = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
                       ? static_cast<int>(
                             syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program))
                       : -1;
    listener.set_value(fd);
    return fd >= 0;
  }

  std::string planted() const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->planted;
  }

 private:
  struct State {
    std::string prefix;
    std::mutex mutex;
    std::string planted;

    void supervise(int listener) {
      if (listener < 0) return;
      for (;;) {
        seccomp_notif call{};
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) {
          if (errno == EINTR || errno == ENOENT) continue;
          return;
        }
        const bool link = call.data.nr == SYS_linkat;
        plant(static_cast<int>(call.data.args[link ? 2 : 0]),
              reinterpret_cast<const char *>(call.data.args[link ? 3 : 1]));
        seccomp_notif_resp answer{};
        answer.id = call.id;
        answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
      }
    }

    // The caller is a thread of this process: its descriptor and its path are ours to use.
    void plant(int dir, const char *path) {
      const std::lock_guard<std::mutex> lock(mutex);
      const char *slash = std::strrchr(path, '/');
      const std::string name = slash == nullptr ? path : slash + 1;
      if (!planted.empty() || name.rfind(prefix, 0) != 0) return;
      const int fd = openat(dir, path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) return;
      const bool ok = write(fd, "planted\n", 8) == 8 && fchown(fd, kOtherUser, kOtherUser) == 0;
      close(fd);
      if (ok) planted = name;
    }
  };
  std::shared_ptr<State> state_;
};

// The regular file in folder `dir`, at least `size` bytes long, that process `pid` holds open: a
// download's new file, named or not. False when the process ends first, or when none shows up
// within a bound that only stops a hung test.
bool wait_for_new_file(pid_t pid, const std::string &dir, off_t size, struct stat &found) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (int tries = 0; tries < 6000 && tqtest::process_running(pid); ++tries) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(fds, error), end; !error && it != end; it.increment(error)) {
      // In `dir`, named or not ("dir/#123 (deleted)"): before its exec the child still holds
      // this process's own files.
      std::error_code unreadable;
      const std::string target = std::filesystem::read_symlink(it->path(), unreadable).string();
      if (unreadable || target.compare(0, dir.size() + 1, dir + "/") != 0) continue;
      struct stat st {};
      if (stat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= size) {
        found = st;
        return true;
      }
    }
    usleep(10000);
  }
  return false;
}

// Starts the download probe on `url` into `out`, without a time limit, in a process of its own
// that dies with this one; O_TMPFILE fails there when `named`. Exec'd, since a fork of this
// threaded process may find a lock held for ever.
pid_t start_download(const std::string &url, const std::string &out, bool named) {
  std::vector<std::string> words;
  std::istringstream emulator(TQ_PROBE_EMULATOR);
  for (std::string word; emulator >> word;) words.push_back(word);
  words.insert(words.end(), {TQ_DOWNLOAD_PROBE, url, out, "0"});
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (named && !refuse_unnamed_files()) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

const char *unnamed_files_refusal_unavailable() {
  return tqtest::seccomp_unavailable(
      [] { return refuse_unnamed_files() && open("/tmp", O_TMPFILE | O_WRONLY, 0600) < 0 && errno == EOPNOTSUPP; });
}

// A download killed past 1 MiB of 1.25 on a 4 MiB file system, then the same download again:
// beside the old file and the 1 MiB reserve, the retry fits only once the killed one's MiB is gone.
void kill_mid_transfer_then_retry(bool named) {
  tqtest::in_netns([named] {
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    const tqtest::Board board;
    board.mkdir("/small");
    const std::string dir = board.path("/small");
    ASSERT_EQ(mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4m"), 0) << std::strerror(errno);
    umask(022);
    constexpr size_t kSize = 5 << 18, kSent = 1 << 20;
    HttpResponder server([](const std::string &target) {
      return target == "/cut" ? HttpReply::stalled(kSent, kSize) : HttpReply::sized(kSize);
    });
    const std::string out = dir + "/out";
    tqtest::write_file_at(out, std::string(kSize, 'o'));
    for (const int signal : {SIGKILL, SIGTERM}) {
      SCOPED_TRACE(strsignal(signal));
      const pid_t pid = start_download(server.url("/cut"), out, named);
      ASSERT_GT(pid, 0);
      struct stat part {};
      const bool caught = wait_for_new_file(pid, dir, kSent, part);
      kill(pid, signal);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(caught) << "the download never got under way";
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      EXPECT_EQ(part.st_mode & 07777, 0600) << "others could read the body while it downloaded";
      // Unnamed, it went with the process; named, it waits for the next call.
      EXPECT_EQ(folder_names(dir).size(), named ? 2U : 1U);

      EXPECT_EQ(tq_curl(server.url("/whole").c_str(), 0, out.c_str()), 0);
      EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"out"}));
      EXPECT_EQ(tqtest::read_file_at(out), std::string(kSize, 'f'));
    }
    // Our own file kept its mode; a new one is 0666 less the umask.
    board.remove("/small/out");
    EXPECT_EQ(tq_curl(server.url("/whole").c_str(), 0, out.c_str()), 0);
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644);
    umount2(dir.c_str(), MNT_DETACH);
  });
}

TEST(HttpDownload, KilledMidTransferItsUnnamedFileLeavesNothing) {
  TQ_NEED_NETNS();
  if (const char *why = tqtest::private_mounts_unavailable()) GTEST_SKIP() << why;
  kill_mid_transfer_then_retry(false);
}

TEST(HttpDownload, KilledMidTransferItsNamedFileIsRemovedByTheNextCall) {
  TQ_NEED_NETNS();
  if (const char *why = tqtest::private_mounts_unavailable()) GTEST_SKIP() << why;
  if (const char *why = unnamed_files_refusal_unavailable()) GTEST_SKIP() << why;
  kill_mid_transfer_then_retry(true);
}

TEST(HttpDownload, TheCleanUpTakesOnlyDeadDownloadsOfThisUser) {
  TQ_NEED_NETNS();
  if (const char *why = unnamed_files_refusal_unavailable()) GTEST_SKIP() << why;
  tqtest::in_netns([] {
    alarm(60);  // a FIFO that blocks the clean-up ends the test instead of hanging it
    const tqtest::Board board;
    board.mkdir("/dl");
    const std::string dir = board.path("/dl");
    HttpResponder stalling([](const std::string &) { return HttpReply::stalled(1 << 16, 1 << 20); });
    HttpResponder server([](const std::string &) { return HttpReply::page(200, "body\n"); });

    // A download in progress, under a name, in another process of ours.
    const pid_t busy = start_download(stalling.url("/"), dir + "/busy", true);
    ASSERT_GT(busy, 0);
    struct stat part {};
    const bool caught = wait_for_new_file(busy, dir, 1 << 16, part);
    const std::vector<std::string> in_progress = folder_names(dir);

    tqtest::write_file_at(dir + "/dead.tq-part-Ab12yZ", "dead\n", 0600);
    tqtest::write_file_at(dir + "/theirs.tq-part-Ab12yZ", "theirs\n", 0600);
    EXPECT_EQ(chown((dir + "/theirs.tq-part-Ab12yZ").c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(mkfifo((dir + "/fifo.tq-part-Ab12yZ").c_str(), 0600), 0);
    tqtest::write_file_at(dir + "/victim", "victim\n", 0600);
    EXPECT_EQ(symlink((dir + "/victim").c_str(), (dir + "/link.tq-part-Ab12yZ").c_str()), 0);
    const std::vector<std::string> unlike = {"short.tq-part-Ab12y", "long.tq-part-Ab12yZZ", "dot.tq-part-Ab.2yZ",
                                             "out.Ab12yZ", ".tq-part-Ab12yZ"};
    for (const std::string &name : unlike) tqtest::write_file_at(dir + "/" + name, "mine\n", 0600);

    EXPECT_EQ(tq_curl(server.url("/").c_str(), 2000, (dir + "/out").c_str()), 0);
    std::vector<std::string> kept = in_progress;
    kept.insert(kept.end(), {"fifo.tq-part-Ab12yZ", "link.tq-part-Ab12yZ", "out", "theirs.tq-part-Ab12yZ", "victim"});
    kept.insert(kept.end(), unlike.begin(), unlike.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folder_names(dir), kept);
    EXPECT_EQ(tqtest::read_file_at(dir + "/victim"), "victim\n");

    kill(busy, SIGKILL);
    ASSERT_EQ(waitpid(busy, nullptr, 0), busy);
    ASSERT_TRUE(caught) << "the download in progress never got under way";
    EXPECT_EQ(in_progress.size(), 1U);
  });
}

TEST(HttpDownload, ACommitThatFailsGivesFailureAndKeepsTheOldFile) {
  TQ_NEED_NETNS();
  if (const char *why = unnamed_files_refusal_unavailable()) GTEST_SKIP() << why;
  tqtest::in_netns([] {
    struct Case {
      const char *step;
      bool named;
      std::vector<long> calls;
      int error;
    };
    const std::vector<Case> cases = {
        {"flush", false, {SYS_fdatasync}, EIO},
        {"link", false, {SYS_linkat}, EPERM},
        {"rename", false, kRenameCalls, EIO},
        {"flush of a named file", true, {SYS_fdatasync}, EIO},
        {"rename of a named file", true, kRenameCalls, EIO},
    };
    const tqtest::Board board;
    for (const Case &c : cases) {
      SCOPED_TRACE(c.step);
      board.write("/out", "old\n");
      tqtest::in_child([&] {
        ASSERT_TRUE(!c.named || refuse_unnamed_files());
        ASSERT_TRUE(fail_calls(c.calls, c.error));
        const int fds = tqtest::open_fd_count();
        {
          HttpResponder server([](const std::string &) { return HttpReply::page(200, "new\n"); });
          EXPECT_EQ(tq_curl(server.url("/").c_str(), 2000, board.path("/out").c_str()), -1);
          EXPECT_EQ(server.requests().size(), 1U);
        }
        EXPECT_EQ(tqtest::open_fd_count(), fds);
      });
      EXPECT_EQ(board.read("/out"), "old\n");
      EXPECT_EQ(folder_names(board.path("/")), (std::vector<std::string>{"out"}));
    }
  });
}

TEST(HttpDownload, AFilePlantedAtTheNewFilesNameIsLeftAlone) {
  TQ_NEED_NETNS();
  if (const char *why = unnamed_files_refusal_unavailable()) GTEST_SKIP() << why;
  if (const char *why = tqtest::seccomp_unavailable([] { return NamePlanter("-").start(); })) GTEST_SKIP() << why;
  tqtest::in_netns([] {
    // Unnamed, the file gets its name when linked at commit; named, when it is created.
    for (const bool named : {false, true}) {
      SCOPED_TRACE(named ? "named" : "unnamed");
      const tqtest::Board board;
      tqtest::in_child([&] {
        ASSERT_TRUE(!named || refuse_unnamed_files());
        NamePlanter planter("out.");
        ASSERT_TRUE(planter.start());
        HttpResponder server([](const std::string &) { return HttpReply::page(200, "body\n"); });
        EXPECT_EQ(tq_curl(server.url("/").c_str(), 2000, board.path("/out").c_str()), 0);
        const std::string planted = planter.planted();
        ASSERT_FALSE(planted.empty()) << "the new file was never named";
        EXPECT_EQ(board.read("/" + planted), "planted\n");
        struct stat st {};
        EXPECT_EQ(lstat(board.path("/" + planted).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kOtherUser);
        EXPECT_EQ(board.read("/out"), "body\n");
        EXPECT_EQ(folder_names(board.path("/")), (std::vector<std::string>{"out", planted}));
      });
    }
  });
}

TEST(HttpDownload, TheReserveIsFivePercentOfTheFileSystemButAtLeastOneMebibyte) {
  TQ_NEED_NETNS();
  if (const char *why = tqtest::private_mounts_unavailable()) GTEST_SKIP() << why;
  tqtest::in_netns([] {
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    const tqtest::Board board;
    // "/<n>" serves a body of n bytes.
    HttpResponder server([](const std::string &target) { return HttpReply::sized(std::stoull(target.substr(1))); });
    struct Case {
      const char *size;
      unsigned long long reserve;
    };
    // 5 % of 4 MiB is below the floor, 5 % of 64 MiB above it.
    const Case cases[] = {{"4m", 1ULL << 20}, {"64m", (64ULL << 20) / 20}};
    constexpr unsigned long long kMargin = 128 << 10;
    for (const Case &c : cases) {
      SCOPED_TRACE(c.size);
      board.mkdir(std::string("/fs-") + c.size);
      const std::string dir = board.path(std::string("/fs-") + c.size);
      ASSERT_EQ(mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + c.size).c_str()), 0);
      const unsigned long long room = free_bytes(dir) - c.reserve;
      const std::string out = dir + "/out";
      EXPECT_EQ(tq_curl(server.url("/" + std::to_string(room + kMargin)).c_str(), 0, out.c_str()), -1);
      EXPECT_EQ(folder_names(dir), std::vector<std::string>{});
      EXPECT_EQ(tq_curl(server.url("/" + std::to_string(room - kMargin)).c_str(), 0, out.c_str()), 0);
      EXPECT_EQ(std::filesystem::file_size(out), room - kMargin);
      umount2(dir.c_str(), MNT_DETACH);
    }
  });
}

}  // namespace
