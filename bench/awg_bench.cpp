// Parse and write throughput of the AmneziaWG parameter text, and the heap one parse takes.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <tq-utils.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer supplies its own malloc and free, so the hooks further down are left out of
// such a build and the heap benchmark reports an error instead of figures.
#define AWG_BENCH_COUNT_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature rather than through the macro tested first.
#define AWG_BENCH_COUNT_HEAP 0
#endif
#endif
#ifndef AWG_BENCH_COUNT_HEAP
#define AWG_BENCH_COUNT_HEAP 1
#endif

namespace {

// Constant-initialised, so the counters are usable even for allocations made before this program's
// dynamic initialisers run.
std::atomic<long> heap_live{0};
// Only ever raised by the hooks; BM_ParsePeakHeap lowers it to the current live figure before each
// parse.
std::atomic<long> heap_peak{0};
// Runs for the life of the process, so readers take the difference of two loads.
std::atomic<long> heap_calls{0};

}  // namespace

#if AWG_BENCH_COUNT_HEAP
namespace {

// Counts the block's usable size, not the size asked for, because that is what note_free can read
// back from the pointer alone; both sides then add and subtract the same number.
void note_alloc(void *p) noexcept {
  if (p == nullptr) return;
  heap_calls.fetch_add(1, std::memory_order_relaxed);
  // fetch_add returns the total before the addition, so the size is added once more to get the new
  // total.
  const long live = heap_live.fetch_add(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed) +
                    static_cast<long>(malloc_usable_size(p));
  long peak = heap_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once this thread has stored its value or
  // another has stored one at least as high.
  while (live > peak && !heap_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}
void note_free(void *p) noexcept {
  if (p != nullptr) heap_live.fetch_sub(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed);
}

}  // namespace

// Counting hooks over glibc's allocator: every allocation of the process, the library's included, passes here.
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);

void *malloc(size_t n) {
  void *p = __libc_malloc(n);
  note_alloc(p);
  return p;
}
void *calloc(size_t n, size_t m) {
  void *p = __libc_calloc(n, m);
  note_alloc(p);
  return p;
}
void *realloc(void *old, size_t n) {
  // The old block's size has to be read before the call, since the block may be gone afterwards.
  note_free(old);
  void *p = __libc_realloc(old, n);
  // When realloc fails for a nonzero size the old block still exists, so its size is added back.
  // With size 0 a null result means it was freed, and nothing is added.
  note_alloc(p != nullptr ? p : (n != 0 ? old : nullptr));
  return p;
}
void *memalign(size_t align, size_t n) {
  void *p = __libc_memalign(align, n);
  note_alloc(p);
  return p;
}
// Goes through memalign above, which does the counting, so the block is noted once.
void *aligned_alloc(size_t align, size_t n) { return memalign(align, n); }
int posix_memalign(void **out, size_t align, size_t n) {
  *out = memalign(align, n);
  // 12 is ENOMEM on Linux; this function reports failure by its return value.
  return *out != nullptr ? 0 : 12;
}
void free(void *p) {
  // Must come before the release, as the usable size cannot be read from a freed block.
  note_free(p);
  __libc_free(p);
}
}
#endif

namespace {

const char typical_config[] =
    "[Interface]\n"
    "PrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\n"
    "Address = 10.8.1.2/32\n"
    "DNS = 1.1.1.1, 1.0.0.1\n"
    "Jc = 4\n"
    "Jmin = 40\n"
    "Jmax = 70\n"
    "S1 = 15\n"
    "S2 = 92\n"
    "H1 = 1183427361\n"
    "H2 = 2004310237-2004310299\n"
    "H3 = 31337\n"
    "H4 = 914327771\n"
    "I1 = <b 0xc700000001085f3bd0f2c8a4><r 32><c><t>\n"
    "\n"
    "[Peer]\n"
    "PublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
    "Endpoint = 192.0.2.10:51820\n"
    "AllowedIPs = 0.0.0.0/0\n";

// Five I lines of 10 000 characters, each of 64 tags (the most a sequence may hold), the first a 4096-byte b tag.
std::string large_config() {
  std::string text = "[Interface]\nJc = 8\nJmin = 50\nJmax = 1000\nS1 = 40\nS2 = 120\nH1 = 100-200\n";
  const std::string tags[] = {"<r 0064>", "<c>", "<T>", "<rd 128>", "<RC 1000>"};
  for (int n = 1; n <= 5; ++n) {
    std::string line = "I" + std::to_string(n) + " = <b 0x";
    // 7 and 16 share no factor, so 16 digits in a row use each hex digit once, and n shifts the
    // start so the five lines differ. For n = 1 the digits begin 1, 8, F.
    for (int i = 0; i < 8192; ++i) line += "0123456789ABCDEF"[(i * 7 + n) % 16];
    line += ">";
    size_t rest = 0;
    for (int i = 0; i < 63; ++i) rest += tags[i % 5].size();
    // For I1 the line so far is 10 + 8192 + 1 = 8203 characters and the 63 tags take 386, leaving
    // 1411, so each gap is 22.
    const size_t gap = (10000 - line.size() - rest) / 63;
    for (int i = 0; i < 63; ++i) line += std::string(gap, i % 2 ? ' ' : '\t') + tags[i % 5];
    // The division rounds down; for I1 the line stands at 9975 here and gets 25 spaces.
    line.append(10000 - line.size(), ' ');
    text += line + "\n";
  }
  return text;
}

void parse(benchmark::State &state, const std::string &text) {
  auto st = std::make_unique<awg_stat>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(awg_parse_validated_text(text.c_str(), st.get()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  // Read from the last parse, this shows whether the long sequences were accepted, so a fast
  // rejection is not mistaken for a fast parse.
  state.counters["sequences_kept"] = st->has_i1 + st->has_i2 + st->has_i3 + st->has_i4 + st->has_i5;
}

void BM_ParseTypicalConfig(benchmark::State &state) { parse(state, typical_config); }
void BM_ParseFiveLongSequences(benchmark::State &state) { parse(state, large_config()); }

void write(benchmark::State &state, const std::string &text) {
  auto st = std::make_unique<awg_stat>();
  // Parsed once outside the loop, so only the writing is timed.
  awg_parse_validated_text(text.c_str(), st.get());
  std::vector<char> out(65536);
  int n = 0;
  for (auto _ : state) {
    n = awg_stat_to_config_buffer(st.get(), out.data(), out.size());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  // The rate is based on the length of the text written, not of the text parsed.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void BM_WriteTypicalConfig(benchmark::State &state) { write(state, typical_config); }
void BM_WriteFiveLongSequences(benchmark::State &state) { write(state, large_config()); }

// Heap taken by one parse beyond the caller's record, over both inputs.
void BM_ParsePeakHeap(benchmark::State &state) {
  const std::string inputs[] = {typical_config, large_config()};
  auto st = std::make_unique<awg_stat>();
  const long probe_before = heap_calls.load();
  // A deliberate allocation: if heap_calls does not move, the hooks are not in use and zeros would
  // be meaningless. DoNotOptimize keeps the compiler from dropping it.
  benchmark::DoNotOptimize(std::make_unique<std::vector<char>>(1000));
  if (AWG_BENCH_COUNT_HEAP && heap_calls.load() == probe_before) state.SkipWithError("allocation hooks not active");
  long worst = 0, calls = 0;
  for (auto _ : state) {
    for (const std::string &text : inputs) {
      const long base = heap_live.load();
      const long calls_before = heap_calls.load();
      // Starting the peak at the live total makes the later difference this parse's own growth:
      // from 10000 live to a peak of 14000 gives 4000.
      heap_peak.store(base);
      awg_parse_validated_text(text.c_str(), st.get());
      worst = std::max(worst, heap_peak.load() - base);
      calls = std::max(calls, heap_calls.load() - calls_before);
    }
  }
  if (!AWG_BENCH_COUNT_HEAP) state.SkipWithError("heap not counted under a sanitizer");
  state.counters["peak_heap_bytes"] = static_cast<double>(worst);
  state.counters["allocations"] = static_cast<double>(calls);
}

}  // namespace

BENCHMARK(BM_ParseTypicalConfig);
BENCHMARK(BM_ParseFiveLongSequences);
BENCHMARK(BM_WriteTypicalConfig);
BENCHMARK(BM_WriteFiveLongSequences);
BENCHMARK(BM_ParsePeakHeap)->Iterations(100);
