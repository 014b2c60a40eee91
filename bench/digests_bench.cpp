// MD5, SHA-256 and Base64 against OpenSSL's libcrypto in the same process, ratios printed at the end
// (above 1 means ours is faster). Further passes in child processes compare each build of the
// portable SHA-256 with OpenSSL's code with its SHA instructions masked; both sides choose their
// code at process start, hence the environment of a new process.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_input.h"

// Measures the throughput of the library's digests and Base64 next to OpenSSL's. main first checks
// that both sides agree, then registers the pairs and runs them through RatioReporter, which keeps
// the best speed under each name. The two halves of a pair find each other by name, so their names
// may differ only in "ours" and "openssl". The first process then starts itself again through
// run_portable_pass, and a marker variable in the new environment makes that child run the SHA-256
// pairs alone and stop.
extern char **environ;

namespace {

using tqbench::random_bytes;

// Both sides count the raw data, even where Base64 text is the input, so the quotient of two
// speeds is also that of the times. The reporter reads the bytes_per_second counter that comes
// from this.
void set_bytes(benchmark::State &state, size_t per_iteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * per_iteration));
}

void ours_sha256(benchmark::State &state, size_t n) {
  const auto data = random_bytes(n);
  unsigned char digest[32];
  for (auto _ : state) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, data.data(), static_cast<unsigned int>(n));
    sha256_final(&ctx, digest);
    benchmark::DoNotOptimize(digest);
  }
  set_bytes(state, n);
}

void ours_md5(benchmark::State &state, size_t n) {
  const auto data = random_bytes(n);
  unsigned char digest[16];
  for (auto _ : state) {
    md5_ctx ctx;
    md5_begin(&ctx);
    md5_hash(data.data(), n, &ctx);
    md5_end(digest, &ctx);
    benchmark::DoNotOptimize(digest);
  }
  set_bytes(state, n);
}

// OpenSSL at its best: the method fetched once and one context reused.
void openssl_digest(benchmark::State &state, const char *name, size_t n) {
  const auto data = random_bytes(n);
  EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  for (auto _ : state) {
    EVP_DigestInit_ex2(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, data.data(), n);
    EVP_DigestFinal_ex(ctx, digest, &len);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
  set_bytes(state, n);
}

constexpr size_t kB64Size = 1 << 20;

void ours_b64_encode(benchmark::State &state) {
  const auto data = random_bytes(kB64Size);
  // Four characters per 3 bytes: 1048576 / 3 = 349525 whole groups give 1398100, the byte left
  // over needs 4 more and the terminator 1, so 1398105 of the 1398108 are needed.
  std::vector<char> out(kB64Size / 3 * 4 + 8);
  for (auto _ : state) benchmark::DoNotOptimize(tq_b64_encode(data.data(), data.size(), out.data(), out.size()));
  set_bytes(state, kB64Size);
}

void openssl_b64_encode(benchmark::State &state) {
  const auto data = random_bytes(kB64Size);
  std::vector<unsigned char> out(kB64Size / 3 * 4 + 8);
  for (auto _ : state)
    benchmark::DoNotOptimize(EVP_EncodeBlock(out.data(), data.data(), static_cast<int>(data.size())));
  set_bytes(state, kB64Size);
}

std::string encoded_text() {
  const auto data = random_bytes(kB64Size);
  std::string text(kB64Size / 3 * 4 + 8, '\0');
  // Cut to the encoded length, because openssl_b64_decode passes text.size() on and the spare zero
  // bytes are not Base64.
  text.resize(static_cast<size_t>(tq_b64_encode(data.data(), data.size(), text.data(), text.size())));
  return text;
}

void ours_b64_decode(benchmark::State &state) {
  const std::string text = encoded_text();
  std::vector<unsigned char> out(kB64Size + 8);
  for (auto _ : state) benchmark::DoNotOptimize(tq_b64_decode(text.c_str(), out.data(), out.size()));
  set_bytes(state, kB64Size);
}

void openssl_b64_decode(benchmark::State &state) {
  const std::string text = encoded_text();
  // EVP_DecodeBlock writes whole groups of 3, with zero bytes for the padding: 349526 groups make
  // 1048578 bytes, 2 more than the data, which the spare 8 take up.
  std::vector<unsigned char> out(kB64Size + 8);
  for (auto _ : state) {
    benchmark::DoNotOptimize(EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(text.c_str()),
                                             static_cast<int>(text.size())));
  }
  set_bytes(state, kB64Size);
}

// Both sides must compute the same thing before their speeds are compared.
bool results_agree() {
  bool ok = true;
  // An empty input hashes padding alone, 64 bytes fill one block exactly and push the padding into
  // a second, 1000 end inside a block, and 16384 are 256 whole blocks.
  for (size_t n : {0u, 64u, 1000u, 16384u}) {
    const auto data = random_bytes(n);
    unsigned char ours[32], theirs[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    sha256_ctx s;
    sha256_init(&s);
    sha256_update(&s, data.data(), static_cast<unsigned int>(n));
    sha256_final(&s, ours);
    EVP_Digest(data.data(), n, theirs, &len, EVP_sha256(), nullptr);
    ok = ok && std::memcmp(ours, theirs, 32) == 0;
    md5_ctx m;
    md5_begin(&m);
    md5_hash(data.data(), n, &m);
    md5_end(ours, &m);
    EVP_Digest(data.data(), n, theirs, &len, EVP_md5(), nullptr);
    ok = ok && std::memcmp(ours, theirs, 16) == 0;
  }
  const auto data = random_bytes(3000);
  char text[4100];
  unsigned char theirs[4100];
  const int len = tq_b64_encode(data.data(), data.size(), text, sizeof text);
  // The lengths are compared first, so a negative len never reaches memcmp as a huge size. 3000
  // bytes make 4000 characters and a terminator, within the 4100.
  ok = ok && EVP_EncodeBlock(theirs, data.data(), static_cast<int>(data.size())) == len &&
       std::memcmp(text, theirs, static_cast<size_t>(len)) == 0;
  return ok;
}

// Collects bytes per second by name, "<what>/<ours|openssl>/<size>".
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      const auto it = run.counters.find("bytes_per_second");
      // Best of the repetitions: on a shared machine the slow ones measure the neighbours.
      if (it == run.counters.end() || run.run_type != Run::RT_Iteration) continue;
      // Repetitions share this name; a new entry starts at 0, so its first run sets the speed.
      double &best = speed_[run.run_name.function_name];
      if (it->second > best) best = it->second;
    }
  }
  void print_ratios(const char *title) const {
    std::printf("\n%s (MB/s, ours / OpenSSL)\n", title);
    for (const auto &[name, speed] : speed_) {
      // In "sha256/ours/64" slot is 6 and "/ours" takes 5 characters, so substr(slot + 5) is "/64"
      // and the partner is "sha256/openssl/64".
      const size_t slot = name.find("/ours");
      if (slot == std::string::npos) continue;
      const std::string theirs = name.substr(0, slot) + "/openssl" + name.substr(slot + 5);
      const auto other = speed_.find(theirs);
      // A benchmark filter can leave out one side, and then there is no ratio to print.
      if (other == speed_.end()) continue;
      std::printf("  %-28s %9.0f %9.0f   %.2f\n", (name.substr(0, slot) + name.substr(slot + 5)).c_str(), speed / 1e6,
                  other->second / 1e6, speed / other->second);
    }
  }

 private:
  std::map<std::string, double> speed_;
};

int run_portable_pass(const char *self, const char *form, int argc, char **argv) {
  std::vector<std::string> env_text;
  for (char **e = environ; *e != nullptr; ++e) {
    // An inherited mask is dropped, since with two entries of one name the child could read the
    // older one.
    if (std::strncmp(*e, "OPENSSL_ia32cap=", 16) != 0) env_text.emplace_back(*e);
  }
  env_text.emplace_back(std::string("TQ_DIGESTS_PORTABLE=") + form);
  // The leading colon passes over the first capability word and the tilde clears just the given
  // bit, 1 << 29, so OpenSSL keeps its other CPU features.
  env_text.emplace_back("OPENSSL_ia32cap=:~0x20000000");  // CPUID leaf 7 EBX bit 29: SHA
  // Keeps the child from starting a child of its own: main returns before that step when this is
  // set.
  env_text.emplace_back("TQ_BENCH_PORTABLE_PASS=1");
  std::vector<char *> env;
  // Pointers are taken only after the last emplace_back, because growth of env_text moves the
  // strings and would leave them dangling.
  for (auto &s : env_text) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<char *> args(argv, argv + argc);
  args.push_back(nullptr);
  // Buffered text must go out before the child writes to the same stdout, or the tables could
  // appear out of order.
  std::fflush(stdout);
  pid_t pid;
  if (posix_spawn(&pid, self, nullptr, nullptr, args.data(), env.data()) != 0) return 1;
  int status = 0;
  waitpid(pid, &status, 0);
  // The child's exit code becomes this program's; death by a signal counts as 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char **argv) {
  const bool portable_pass = std::getenv("TQ_BENCH_PORTABLE_PASS") != nullptr;
  // Copied before Initialize takes the benchmark flags out of argv: the child needs them, a filter
  // for example, to make the same selection.
  std::vector<char *> saved(argv, argv + argc);
  benchmark::Initialize(&argc, argv);
  // The child comes through here too, so the portable code is checked before it is timed.
  if (!results_agree()) {
    std::fprintf(stderr, "results differ from OpenSSL's\n");
    return 1;
  }
  for (size_t n : {64u, 16384u}) {
    const std::string size = std::string("/").append(std::to_string(n));
    benchmark::RegisterBenchmark(("sha256/ours" + size).c_str(), ours_sha256, n);
    benchmark::RegisterBenchmark(("sha256/openssl" + size).c_str(), openssl_digest, "SHA256", n);
    if (portable_pass) continue;
    benchmark::RegisterBenchmark(("md5/ours" + size).c_str(), ours_md5, n);
    benchmark::RegisterBenchmark(("md5/openssl" + size).c_str(), openssl_digest, "MD5", n);
  }
  if (!portable_pass) {
    benchmark::RegisterBenchmark("b64_encode/ours/1MiB", ours_b64_encode);
    benchmark::RegisterBenchmark("b64_encode/openssl/1MiB", openssl_b64_encode);
    benchmark::RegisterBenchmark("b64_decode/ours/1MiB", ours_b64_decode);
    benchmark::RegisterBenchmark("b64_decode/openssl/1MiB", openssl_b64_decode);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string title = portable_pass
                                ? std::string("Portable SHA-256 (TQ_DIGESTS_PORTABLE=") +
                                      std::getenv("TQ_DIGESTS_PORTABLE") + ") against OpenSSL without SHA instructions"
                                : "CPU paths against OpenSSL";
  reporter.print_ratios(title.c_str());
  benchmark::Shutdown();
  if (portable_pass) return 0;
  return run_portable_pass("/proc/self/exe", "1", static_cast<int>(saved.size()), saved.data());
}
