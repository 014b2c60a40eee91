// `tq get {"name":"model"}` the ways a router's clients reach it: through uhttpd's /ubus and rpcd's
// session check, through libubus directly, and through the ubus CLI; each against a plain libubus
// object (tqplain) answering the same reply from memory. tq and tqplain alternate within each
// benchmark, so their ratio comes from the same run and load.
//
// The stack runs in a mount namespace of its own (root): started without TQ_WEB_URL, this program
// has bench/web_stack.py bring it up and run it again inside.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "web_ubus.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

const char kArgs[] = R"({"name":"model"})";

struct Env {
  const char *url = std::getenv("TQ_WEB_URL");
  const char *sid = std::getenv("TQ_WEB_SID");
  const char *socket = std::getenv("TQ_WEB_SOCKET");
  const char *ubus_cli = std::getenv("TQ_WEB_UBUS_CLI");
};

size_t keep(char *data, size_t size, size_t n, void *out) {
  static_cast<std::string *>(out)->append(data, size * n);
  return size * n;
}

// A connection per call, as curl in a script makes, or one kept alive, as a browser holds.
class Web {
 public:
  Web(const Env &env, bool kept_alive) : curl_(curl_easy_init()) {
    headers_ = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl_, CURLOPT_URL, env.url);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply_);
    curl_easy_setopt(curl_, CURLOPT_FORBID_REUSE, kept_alive ? 0L : 1L);
    for (const char *object : {"tq", "tqplain"})
      bodies_.push_back(std::string(R"({"jsonrpc":"2.0","id":1,"method":"call","params":[")") + env.sid + R"(",")" +
                        object + R"(","get",)" + kArgs + "]}");
  }
  ~Web() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(curl_);
  }
  Web(const Web &) = delete;
  Web &operator=(const Web &) = delete;

  // 0 tq, 1 tqplain; the JSON-RPC reply or empty.
  const std::string &get(int which) {
    reply_.clear();
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, bodies_[which].c_str());
    if (curl_easy_perform(curl_) != CURLE_OK) reply_.clear();
    return reply_;
  }

 private:
  CURL *curl_;
  curl_slist *headers_ = nullptr;
  std::string reply_;
  std::vector<std::string> bodies_;
};

const char *const kObjects[] = {"tq", "tqplain"};

// Times fn(0) and fn(1) alternately; reports each one's mean and tq's over the plain object's.
template <typename Fn>
void alternate(benchmark::State &state, Fn fn) {
  double spent[2] = {0, 0};
  for (auto _ : state) {
    for (int which = 0; which < 2; ++which) {
      const auto start = Clock::now();
      if (!fn(which)) {
        state.SkipWithError((std::string(kObjects[which]) + " get failed").c_str());
        return;
      }
      spent[which] += std::chrono::duration<double>(Clock::now() - start).count();
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["tq_us"] = 1e6 * spent[0] / n;
  state.counters["plain_us"] = 1e6 * spent[1] / n;
  state.counters["tq_over_plain"] = spent[0] / spent[1];
}

bool answered(const std::string &reply) { return reply.find(R"("result":[0,{"model":)") != std::string::npos; }

// Kept alive, each answer waits about 40 ms: uhttpd writes it in pieces with Nagle on, and the
// client delays its ACK. That wait is the same for any object.
void BM_WebGet(benchmark::State &state) {
  Web web(Env{}, state.range(0) != 0);
  alternate(state, [&](int which) { return answered(web.get(which)); });
}

void BM_UbusGet(benchmark::State &state) {
  const Env env;
  web_ubus *bus = web_ubus_connect(env.socket);
  if (bus == nullptr) {
    state.SkipWithError("cannot connect to the bus");
    return;
  }
  char reply[512];
  alternate(state, [&](int which) {
    return web_ubus_call(bus, kObjects[which], "get", kArgs, reply, sizeof reply) == 0 &&
           std::strstr(reply, "\"model\"") != nullptr;
  });
  web_ubus_free(bus);
}

// The CLI a shell script uses: its own start-up is most of the time.
void BM_UbusCliGet(benchmark::State &state) {
  const Env env;
  alternate(state, [&](int which) {
    const char *argv[] = {env.ubus_cli, "-s", env.socket, "call", kObjects[which], "get", kArgs, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, env.ubus_cli, &actions, nullptr, const_cast<char **>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    return spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  });
}

BENCHMARK(BM_WebGet)->ArgName("kept_alive")->Arg(0)->Arg(1)->MinTime(2.0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UbusGet)->MinTime(2.0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UbusCliGet)->MinTime(2.0)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  if (Env{}.url == nullptr) {
    // Outside the stack: the driver brings it up and runs this program again with its address.
    std::vector<char *> args = {const_cast<char *>(TQ_PYTHON),           const_cast<char *>(TQ_WEB_DRIVER),
                                const_cast<char *>(TQ_WEB_PREFIX),       const_cast<char *>(TQ_WEB_TQUTIL),
                                const_cast<char *>(TQ_WEB_FIXED_OBJECT), const_cast<char *>(TQ_SOURCE_DIR)};
    args.insert(args.end(), argv, argv + argc);
    args.push_back(nullptr);
    execv(TQ_PYTHON, args.data());
    std::perror("web_bench: cannot run " TQ_WEB_DRIVER);
    return 1;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
