// Each pair runs interleaved in one benchmark, so its ratio comes from the same run and load.
#include <benchmark/benchmark.h>
#include <tq-utils.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" {
#include <libubox/blobmsg_json.h>  // has no C++ guard of its own
#include <libubus.h>
}

#include "support/bus_objects.h"
#include "support/fixture.h"
#include "support/ubusd.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One board with ubusd and the objects for the whole run.
struct Bus {
  tqtest::Board board;
  tqtest::UseBoard use{board};
  tqtest::Ubusd ubusd{board.path("/var/run/ubus/ubus.sock")};
  tqtest::BusObjects objects{ubusd.socket()};
};

Bus &bus() {
  static Bus shared;
  return shared;
}

void on_reply(ubus_request *req, int, blob_attr *msg) {
  auto *out = static_cast<char **>(req->priv);
  if (msg != nullptr) *out = blobmsg_format_json_with_cb(msg, true, nullptr, nullptr, 0);
}

// The one-shot call a caller would write on libubus: connect, look up, invoke, free.
int plain_call(const char *socket, const char *object, const char *method, const char *json, char **reply) {
  ubus_context *ctx = ubus_connect(socket);
  if (ctx == nullptr) return -1;
  blob_buf buf{};
  blob_buf_init(&buf, 0);
  blobmsg_add_json_from_string(&buf, json);
  uint32_t id = 0;
  int status = ubus_lookup_id(ctx, object, &id);
  if (status == 0) status = ubus_invoke(ctx, id, method, buf.head, on_reply, reply, 1000);
  blob_buf_free(&buf);
  ubus_free(ctx);
  return status;
}

void compare(benchmark::State &state, const char *object, const char *method, const char *json) {
  Bus &b = bus();
  if (!b.ubusd.ok() || !b.objects.ok()) {
    state.SkipWithError("no ubusd (scripts/build-third-party builds it)");
    return;
  }
  double lib = 0, base = 0;
  for (auto _ : state) {
    char *reply = nullptr;
    auto start = Clock::now();
    if (tq_ubus_par_call(object, method, json, 1000, &reply) != 0) state.SkipWithError("library call failed");
    lib += seconds_since(start);
    std::free(reply);

    reply = nullptr;
    start = Clock::now();
    if (plain_call(b.ubusd.socket().c_str(), object, method, json, &reply) != 0)
      state.SkipWithError("libubus call failed");
    base += seconds_since(start);
    std::free(reply);
  }
  state.counters["library_us"] = 1e6 * lib / static_cast<double>(state.iterations());
  state.counters["libubus_us"] = 1e6 * base / static_cast<double>(state.iterations());
  state.counters["ratio"] = lib / base;
}

// The firmware's network reload: no arguments, no data back.
void BM_ReloadVsLibubus(benchmark::State &state) { compare(state, "network", "reload", "{}"); }
BENCHMARK(BM_ReloadVsLibubus)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A call with arguments whose reply is formatted.
void BM_EchoVsLibubus(benchmark::State &state) {
  compare(state, "test", "echo", "{\"name\":\"wan\",\"up\":true,\"mtu\":1500,\"dns\":[\"1.1.1.1\",\"8.8.8.8\"]}");
}
BENCHMARK(BM_EchoVsLibubus)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
