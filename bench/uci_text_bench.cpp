// One read_tq_sn on a board whose board_special configuration is 64 KiB to 4 MiB: many named
// sections, or one section with many options, the override read last. Time per byte (the
// ns_per_byte counter) should not grow with the size; 1 MiB should take well under 20 ms.
#include <benchmark/benchmark.h>
#include <tq-utils.h>

#include <chrono>
#include <string>

#include "uci_board.h"

namespace {

using bench_uci::BoardRoot;
using bench_uci::configuration;

void read_sn(benchmark::State &state, bool one_section) {
  const std::string text = configuration(static_cast<size_t>(state.range(0)) << 10, one_section);
  const BoardRoot board(text);
  char sn[64];
  std::chrono::nanoseconds spent{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int rc = read_tq_sn(sn, sizeof sn);
    spent += std::chrono::steady_clock::now() - start;
    if (rc != 0 || std::string(sn) != "SN0123456789") state.SkipWithError("override not read");
    benchmark::DoNotOptimize(sn);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["ns_per_byte"] =
      static_cast<double>(spent.count()) / (static_cast<double>(state.iterations()) * static_cast<double>(text.size()));
}

void BM_ReadSnManySections(benchmark::State &state) { read_sn(state, false); }
void BM_ReadSnManyOptions(benchmark::State &state) { read_sn(state, true); }

}  // namespace

BENCHMARK(BM_ReadSnManySections)->RangeMultiplier(2)->Range(64, 4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSnManyOptions)->RangeMultiplier(2)->Range(64, 4096)->Unit(benchmark::kMillisecond);
