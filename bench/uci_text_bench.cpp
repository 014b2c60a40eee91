// One read_tq_sn on a board whose board_special configuration is 64 KiB to 4 MiB: many named
// sections, or one section with many options, the override read last. Time per byte (the
// ns_per_byte counter) should not grow with the size; 1 MiB should take well under 20 ms.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <tq-utils.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Configuration text of about `size` bytes with device_sn as the last option of the last section.
std::string configuration(size_t size, bool one_section) {
  std::string text = one_section ? "config hardware 'hardware'\n" : "";
  char line[96];
  for (unsigned i = 0; text.size() < size; ++i) {
    if (one_section) {
      std::snprintf(line, sizeof line, "\toption opt%u 'value %u'\n", i, i);
    } else {
      std::snprintf(line, sizeof line, "config port 'port%u'\n\toption name 'lan%u'\n\tlist vlan '%u'\n\n", i, i, i);
    }
    text += line;
  }
  if (!one_section) text += "config hardware 'hardware'\n";
  text += "\toption device_sn 'SN0123456789'\n";
  return text;
}

class BoardRoot {
 public:
  explicit BoardRoot(const std::string &text) {
    char pattern[] = "/tmp/uci-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    root_ = pattern;
    mkdir((root_ + "/etc").c_str(), 0755);
    mkdir((root_ + "/etc/config").c_str(), 0755);
    file_ = root_ + "/etc/config/board_special";
    FILE *f = std::fopen(file_.c_str(), "w");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) std::abort();
    setenv("TQ_UTILS_ROOT", root_.c_str(), 1);
  }
  ~BoardRoot() {
    unsetenv("TQ_UTILS_ROOT");
    unlink(file_.c_str());
    rmdir((root_ + "/etc/config").c_str());
    rmdir((root_ + "/etc").c_str());
    rmdir(root_.c_str());
  }

 private:
  std::string root_, file_;
};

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
