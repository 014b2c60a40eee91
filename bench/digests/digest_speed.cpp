// SHA-256, MD5 and Base64 against the libcrypto this program is linked with, without Google
// Benchmark (the cross trees have none).
//   digest_speed [SECONDS]        times both sides, alternating round by round; one line per case,
//                                 the ratio is libcrypto's time over ours (above 1: ours is faster)
//   digest_speed CASE SIDE CALLS  runs one side of one case CALLS times and nothing else, for an
//                                 instruction counter (bench/digests/count_instructions)
// Under qemu-user neither figure is a router's cycles: both track the instructions executed.
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/sha.h>
#include <tq-utils.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../bench_input.h"

namespace {

using tqbench::random_bytes;

volatile unsigned char sink;

struct Case {
  std::string name;  // e.g. "sha256-64": what, and the input's size in bytes
  std::function<void()> ours, theirs;
};

// The inputs live as long as the cases that read them.
struct Inputs {
  std::vector<unsigned char> data, out;
  std::vector<char> text;
  explicit Inputs(size_t n) : data(random_bytes(n)), out(n + 8), text(n / 3 * 4 + 8) {
    tq_b64_encode(data.data(), n, text.data(), text.size());
  }
};

std::vector<Case> make_cases(Inputs &in) {
  const size_t n = in.data.size();
  const std::string size = std::to_string(n);
  unsigned char *out = in.out.data();
  char *text = in.text.data();
  const unsigned char *data = in.data.data();
  const size_t text_size = in.text.size(), out_size = in.out.size();
  return {
      {"sha256-" + size,
       [=] {
         unsigned char digest[32];
         sha256_ctx ctx;
         sha256_init(&ctx);
         sha256_update(&ctx, data, static_cast<unsigned int>(n));
         sha256_final(&ctx, digest);
         sink = digest[0];
       },
       // libcrypto's own block code without the EVP dispatch: the strictest comparison.
       [=] {
         unsigned char digest[32];
         SHA256_CTX ctx;
         SHA256_Init(&ctx);
         SHA256_Update(&ctx, data, n);
         SHA256_Final(digest, &ctx);
         sink = digest[0];
       }},
      {"md5-" + size,
       [=] {
         unsigned char digest[16];
         md5_ctx ctx;
         md5_begin(&ctx);
         md5_hash(data, n, &ctx);
         md5_end(digest, &ctx);
         sink = digest[0];
       },
       [=] {
         unsigned char digest[16];
         MD5_CTX ctx;
         MD5_Init(&ctx);
         MD5_Update(&ctx, data, n);
         MD5_Final(digest, &ctx);
         sink = digest[0];
       }},
      {"b64encode-" + size, [=] { sink = static_cast<unsigned char>(tq_b64_encode(data, n, text, text_size)); },
       [=] {
         sink = static_cast<unsigned char>(
             EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text), data, static_cast<int>(n)));
       }},
      // Both sides from the same C string: libcrypto's decoder needs its length first.
      {"b64decode-" + size, [=] { sink = static_cast<unsigned char>(tq_b64_decode(text, out, out_size)); },
       [=] {
         sink = static_cast<unsigned char>(
             EVP_DecodeBlock(out, reinterpret_cast<const unsigned char *>(text), static_cast<int>(std::strlen(text))));
       }},
  };
}

// The thread's processor time: a busy host that takes the processor away does not count.
double now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

size_t calls_for(const std::function<void()> &f, double budget) {
  for (size_t calls = 1;; calls *= 2) {
    const double t0 = now();
    for (size_t i = 0; i < calls; ++i) f();
    if (now() - t0 >= budget / 5) return calls;
  }
}

// Seconds per call of each side: rounds lasting about `budget`, the sides alternating round by
// round so that a busy host slows both alike; the best round counts.
void time_case(const Case &c, double budget) {
  const size_t n_ours = calls_for(c.ours, budget), n_theirs = calls_for(c.theirs, budget);
  double ours = 1e30, theirs = 1e30;
  for (int round = 0; round < 7; ++round) {
    double t0 = now();
    for (size_t i = 0; i < n_ours; ++i) c.ours();
    ours = std::min(ours, (now() - t0) / static_cast<double>(n_ours));
    t0 = now();
    for (size_t i = 0; i < n_theirs; ++i) c.theirs();
    theirs = std::min(theirs, (now() - t0) / static_cast<double>(n_theirs));
  }
  std::printf("%-16s ours %9.0f ns  libcrypto %9.0f ns  %5.2fx\n", c.name.c_str(), ours * 1e9, theirs * 1e9,
              theirs / ours);
}

// Both sides must compute the same thing before their speeds mean anything.
bool results_agree() {
  for (size_t n : {0u, 3u, 64u, 1000u, 16384u}) {
    const auto data = random_bytes(n);
    unsigned char ours[32], theirs[32];
    sha256_ctx s;
    sha256_init(&s);
    sha256_update(&s, data.data(), static_cast<unsigned int>(n));
    sha256_final(&s, ours);
    SHA256(data.data(), n, theirs);
    if (std::memcmp(ours, theirs, 32) != 0) return false;
    md5_ctx m;
    md5_begin(&m);
    md5_hash(data.data(), n, &m);
    md5_end(ours, &m);
    MD5(data.data(), n, theirs);
    if (std::memcmp(ours, theirs, 16) != 0) return false;
    std::vector<char> a(n / 3 * 4 + 8);
    std::vector<unsigned char> b(n / 3 * 4 + 8), back(n + 8);
    const int length = tq_b64_encode(data.data(), n, a.data(), a.size());
    if (length != EVP_EncodeBlock(b.data(), data.data(), static_cast<int>(n)) ||
        std::strcmp(a.data(), reinterpret_cast<const char *>(b.data())) != 0 ||
        tq_b64_decode(a.data(), back.data(), back.size()) != static_cast<int>(n) ||
        std::memcmp(back.data(), data.data(), n) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  Inputs small(64), large(16384);
  std::vector<Case> cases = make_cases(small);
  for (auto &c : make_cases(large)) cases.push_back(std::move(c));
  if (argc == 4) {
    const std::string side = argv[2];
    const long calls = std::atol(argv[3]);
    for (const auto &c : cases) {
      if (c.name != argv[1] || (side != "ours" && side != "theirs") || calls < 0) continue;
      for (long i = 0; i < calls; ++i) (side == "ours" ? c.ours : c.theirs)();
      return 0;
    }
    std::fprintf(stderr, "usage: digest_speed CASE ours|theirs CALLS (CASE as digest_speed lists them)\n");
    return 2;
  }
  if (!results_agree()) {
    std::fprintf(stderr, "our results differ from libcrypto's\n");
    return 1;
  }
  const double budget = argc > 1 ? std::atof(argv[1]) : 0.2;
  std::printf("%s\n", OpenSSL_version(OPENSSL_CFLAGS));
  for (const auto &c : cases) time_case(c, budget);
  return 0;
}
