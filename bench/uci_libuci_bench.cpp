// One option read by our reader (read_tq_sn, through the store) and by libuci (a context, load,
// lookup, free, as a program using libuci reads one option), on the same board: 20 sections, and
// about 1 MiB. The pairs' times give the ratio of our reader to libuci.
#include <benchmark/benchmark.h>
#include <tq-utils.h>
#include <uci.h>

#include <cstring>
#include <string>

#include "uci_board.h"

namespace {

struct Shape {
  size_t bytes, sections;
};
constexpr Shape kShapes[] = {{size_t{1} << 30, 20}, {size_t{1} << 20, static_cast<size_t>(-1)}};

void BM_Ours(benchmark::State &state) {
  const Shape shape = kShapes[state.range(0)];
  const bench_uci::BoardRoot board(bench_uci::configuration(shape.bytes, false, shape.sections));
  char sn[64];
  for (auto _ : state) {
    if (read_tq_sn(sn, sizeof sn) != 0 || std::strcmp(sn, "SN0123456789") != 0) state.SkipWithError("not read");
    benchmark::DoNotOptimize(sn);
  }
}

void BM_Libuci(benchmark::State &state) {
  const Shape shape = kShapes[state.range(0)];
  const bench_uci::BoardRoot board(bench_uci::configuration(shape.bytes, false, shape.sections));
  const std::string confdir = board.config_dir(), conf2dir = board.root() + "/var/run/uci";
  for (auto _ : state) {
    uci_context *ctx = uci_alloc_context();
    char key[] = "board_special.hardware.device_sn";
    uci_ptr ptr{};
    if (ctx == nullptr || uci_set_confdir(ctx, confdir.c_str()) != UCI_OK ||
        uci_set_conf2dir(ctx, conf2dir.c_str()) != UCI_OK || uci_lookup_ptr(ctx, &ptr, key, true) != UCI_OK ||
        ptr.o == nullptr || std::strcmp(ptr.o->v.string, "SN0123456789") != 0)
      state.SkipWithError("not read");
    benchmark::DoNotOptimize(ptr.o);
    if (ctx != nullptr) uci_free_context(ctx);
  }
}

}  // namespace

// 0: 20 sections, 1: about 1 MiB.
BENCHMARK(BM_Ours)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libuci)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
