// tqutil bus publish behind ubusd: a quick method (tq get model) against a plain libubus object
// server answering the same reply behind the same ubusd, driven by one libubus client; then the
// same quick call, and publish's memory, under a flood of concurrent tq info callers.
// usage: publish_bench [CALLS] [FLOOD_CALLERS] [FLOOD_CALLS_EACH]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libubox/blobmsg.h>
#include <libubus.h>
}

#include "service/off_loop.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Takes the strings by value because argv points into them: they must be writable and live until
// posix_spawn returns. There is no PATH search, so the first argument has to be a path.
pid_t spawn(std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

void stop(pid_t pid) {
  // A failed spawn gives -1, and kill(-1) would signal every process this user may signal.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // Reaping here means the process is gone before main removes the directory it ran in.
  waitpid(pid, nullptr, 0);
}

// Waits (up to 10 s) until `object` is on the bus; its id.
uint32_t await(ubus_context *ctx, const char *object) {
  // Stays 0 if the object never appears, which main takes as a failed start.
  uint32_t id = 0;
  for (int i = 0; i < 1000 && ubus_lookup_id(ctx, object, &id) != 0; ++i) usleep(10000);
  return id;
}

// Filled once by main and then sent unchanged by every timed get, so building the message is not
// part of the measured time.
blob_buf args;

// Drops the reply unread, so reading it adds no client work to either server's time.
void ignore(ubus_request *, int, blob_attr *) {}

// Seconds per call of `calls` synchronous calls.
double per_call(ubus_context *ctx, uint32_t id, int calls, int *failed) {
  // Failed calls stay in the average, and *failed is added to rather than reset, so one counter
  // can span several runs.
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i)
    if (ubus_invoke(ctx, id, "get", args.head, ignore, nullptr, 5000) != 0) ++*failed;
  return std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

// `field` includes the colon and must start the line; strtol then skips the blanks and stops at
// the unit, so "VmRSS:   1234 kB" gives 1234. The result is -1 if the file cannot be read or has
// no such line.
long status_kib(pid_t pid, const char *field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
  return -1;
}

}  // namespace

int main(int argc, char **argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int flooders = argc > 2 ? std::atoi(argv[2]) : static_cast<int>(tq::service::OffLoop::kMaxHeld);
  const int flood_each = argc > 3 ? std::atoi(argv[3]) : 1600;
  char tmpl[] = "/tmp/publish-bench.XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const fs::path root = tmpl;
  // publish runs on a private copy of the board, which is deleted at the end.
  fs::copy(EXAMPLE_BOARD, root, fs::copy_options::recursive);
  fs::create_directories(root / "var/run/ubus");
  fs::create_directories(root / "tmp");
  const std::string socket = root / "var/run/ubus/ubus.sock";

  const pid_t ubusd = spawn({UBUSD, "-s", socket});
  // Both servers connect to this socket, so wait up to 5 s (500 x 10 ms) for ubusd to create it.
  for (int i = 0; i < 500 && !fs::exists(socket); ++i) usleep(10000);
  const pid_t publish = spawn({TQUTIL_PATH, "-q", "--root", root, "bus", "publish"});
  const pid_t plain = spawn({PLAIN_SERVER, socket});
  ubus_context *ctx = ubus_connect(socket.c_str());
  const uint32_t tq = ctx != nullptr ? await(ctx, "tq") : 0;
  const uint32_t other = ctx != nullptr ? await(ctx, "plain") : 0;
  int status = 1;
  if (tq != 0 && other != 0) {
    blob_buf_init(&args, 0);
    blobmsg_add_string(&args, "name", "model");
    int failed = 0;
    // The times are thrown away, but a failure here still counts towards the exit status.
    per_call(ctx, tq, calls / 10, &failed);  // warm both up
    per_call(ctx, other, calls / 10, &failed);
    // Interleaved rounds, so that a change in the machine's load falls on both alike.
    double ours = 0, theirs = 0;
    constexpr int kRounds = 10;
    for (int r = 0; r < kRounds; ++r) {
      // Each round adds a tenth of its own mean: 20000 calls make 10 rounds of 2000, and the sum
      // is the mean per call.
      ours += per_call(ctx, tq, calls / kRounds, &failed) / kRounds;
      theirs += per_call(ctx, other, calls / kRounds, &failed) / kRounds;
    }
    std::printf("quick call (tq get model), %d calls each, one libubus client:\n", calls);
    std::printf("  bus publish         %8.1f us/call\n", ours * 1e6);
    std::printf("  plain libubus       %8.1f us/call\n", theirs * 1e6);
    std::printf("  ratio               %8.2fx (target <= 1.10x)\n", ours / theirs);
    // Read after the quick rounds, so memory they made publish take is not put down to the flood.
    const long rss_before = status_kib(publish, "VmRSS:");

    // The flood: callers that each call tq info back to back.
    std::vector<pid_t> callers;
    for (int i = 0; i < flooders; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        // Each child opens its own connection; sharing the parent's socket would mix their
        // messages.
        ubus_context *c = ubus_connect(socket.c_str());
        uint32_t id = 0;
        if (c == nullptr || ubus_lookup_id(c, "tq", &id) != 0) _exit(1);
        int refused = 0;
        for (int k = 0; k < flood_each; ++k)
          if (ubus_invoke(c, id, "info", nullptr, ignore, nullptr, 30000) != 0) ++refused;
        // _exit leaves the output buffered before the fork to the parent, which would otherwise be
        // printed once per child.
        _exit(refused > 0 ? 2 : 0);
      }
      callers.push_back(pid);
    }
    // Gives the callers time to connect and start before the first timed get.
    usleep(200000);
    std::vector<double> waits;
    long rss_peak = rss_before;
    int quick_failed = 0;
    for (bool flooding = true; flooding;) {
      const auto start = Clock::now();
      if (ubus_invoke(ctx, tq, "get", args.head, ignore, nullptr, 30000) != 0) ++quick_failed;
      waits.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      // Sampled only between calls, so a short peak can be missed; the VmHWM figure printed below
      // comes from the kernel and covers publish's whole life.
      rss_peak = std::max(rss_peak, status_kib(publish, "VmRSS:"));
      usleep(5000);
      flooding = false;
      for (pid_t pid : callers)
        if (waitpid(pid, nullptr, WNOHANG) == 0) flooding = true;
    }
    int refused_callers = 0;
    for (pid_t pid : callers) {
      int raw = 0;
      if (waitpid(pid, &raw, 0) == pid && WIFEXITED(raw) && WEXITSTATUS(raw) == 2) ++refused_callers;
    }
    std::sort(waits.begin(), waits.end());
    std::printf("under a flood of %d callers x %d tq info calls (%d in all):\n", flooders, flood_each,
                flooders * flood_each);
    // The loop makes a call before it tests for the end, so `waits` has at least one entry to
    // index.
    std::printf("  quick get while flooded: %zu calls, median %.2f ms, max %.2f ms, %d failed\n", waits.size(),
                waits[waits.size() / 2] * 1e3, waits.back() * 1e3, quick_failed);
    std::printf("  publish RSS: %ld KiB before, %ld KiB peak during, %ld KiB high-water mark\n", rss_before, rss_peak,
                status_kib(publish, "VmHWM:"));
    std::printf("  flood callers that were refused (busy) at least once: %d of %d\n", refused_callers, flooders);
    // Refused flood callers are reported but do not fail the run.
    status = failed == 0 && quick_failed == 0 ? 0 : 1;
  } else {
    std::fprintf(stderr, "publish_bench: the objects did not come up on %s\n", socket.c_str());
  }
  if (ctx != nullptr) ubus_free(ctx);
  // ubusd stops last, after the servers connected to it.
  stop(plain);
  stop(publish);
  stop(ubusd);
  fs::remove_all(root);
  return status;
}
