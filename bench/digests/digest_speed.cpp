// SHA-256, MD5 and Base64 against the libcrypto this program is linked with, in one process and
// alternating, without Google Benchmark (the cross trees have none). Under qemu-user the times
// track the instructions each side executes, not a router's cycles. Prints one line per case:
// the ratio is libcrypto's time over ours (above 1: ours is faster).
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/sha.h>
#include <tq-utils.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> random_bytes(size_t n) {
  std::vector<unsigned char> data(n);
  std::mt19937 rng(1);
  for (auto &b : data) b = static_cast<unsigned char>(rng());
  return data;
}

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

volatile unsigned char sink;

// Seconds per call: the best of several rounds of enough calls to last `budget` seconds.
template <class F>
double per_call(F &&f, double budget) {
  size_t calls = 1;
  for (double t0 = now(); now() - t0 < budget / 20; calls *= 2) {
    for (size_t i = 0; i < calls; ++i) f();
  }
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const double t0 = now();
    for (size_t i = 0; i < calls; ++i) f();
    best = std::min(best, (now() - t0) / static_cast<double>(calls));
  }
  return best;
}

void report(const char *what, size_t bytes, double ours, double theirs) {
  std::printf("%-16s %6zu B  ours %9.0f ns  libcrypto %9.0f ns  %5.2fx\n", what, bytes, ours * 1e9,
              theirs * 1e9, theirs / ours);
}

void sha256_case(size_t n, double budget) {
  const auto data = random_bytes(n);
  unsigned char digest[32];
  const double ours = per_call([&] {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, data.data(), static_cast<unsigned int>(n));
    sha256_final(&ctx, digest);
    sink = digest[0];
  }, budget);
  // libcrypto's own block code without the EVP dispatch: the strictest comparison.
  const double theirs = per_call([&] {
    SHA256_CTX ctx;
    SHA256_Init(&ctx);
    SHA256_Update(&ctx, data.data(), n);
    SHA256_Final(digest, &ctx);
    sink = digest[0];
  }, budget);
  report("sha256", n, ours, theirs);
}

void md5_case(size_t n, double budget) {
  const auto data = random_bytes(n);
  unsigned char digest[16];
  const double ours = per_call([&] {
    md5_ctx ctx;
    md5_begin(&ctx);
    md5_hash(data.data(), n, &ctx);
    md5_end(digest, &ctx);
    sink = digest[0];
  }, budget);
  const double theirs = per_call([&] {
    MD5_CTX ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, data.data(), n);
    MD5_Final(digest, &ctx);
    sink = digest[0];
  }, budget);
  report("md5", n, ours, theirs);
}

void base64_cases(size_t n, double budget) {
  const auto data = random_bytes(n);
  std::vector<char> text(n / 3 * 4 + 8);
  std::vector<unsigned char> out(n + 8);
  const double enc_ours = per_call([&] {
    sink = static_cast<unsigned char>(tq_b64_encode(data.data(), n, text.data(), text.size()));
  }, budget);
  const double enc_theirs = per_call([&] {
    sink = static_cast<unsigned char>(EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()), data.data(),
                                                      static_cast<int>(n)));
  }, budget);
  report("base64 encode", n, enc_ours, enc_theirs);
  const int length = tq_b64_encode(data.data(), n, text.data(), text.size());
  const double dec_ours = per_call([&] {
    sink = static_cast<unsigned char>(tq_b64_decode(text.data(), out.data(), out.size()));
  }, budget);
  const double dec_theirs = per_call([&] {
    sink = static_cast<unsigned char>(
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(text.data()), length));
  }, budget);
  report("base64 decode", n, dec_ours, dec_theirs);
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
    std::vector<unsigned char> b(n / 3 * 4 + 8);
    if (tq_b64_encode(data.data(), n, a.data(), a.size()) != EVP_EncodeBlock(b.data(), data.data(), static_cast<int>(n)) ||
        std::strcmp(a.data(), reinterpret_cast<const char *>(b.data())) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

// usage: digest_speed [SECONDS-PER-MEASUREMENT]
int main(int argc, char **argv) {
  const double budget = argc > 1 ? std::atof(argv[1]) : 0.2;
  if (!results_agree()) {
    std::fprintf(stderr, "our results differ from libcrypto's\n");
    return 1;
  }
  std::printf("%s\n", OpenSSL_version(OPENSSL_CFLAGS));
  for (size_t n : {size_t{64}, size_t{16384}}) {
    sha256_case(n, budget);
    md5_case(n, budget);
    base64_cases(n, budget);
  }
  return 0;
}
