#include <tq-utils.h>

#include <cstdlib>
#include <cstring>

#include "digests/sha256_blocks.h"

namespace tq::sha256_impl {

#if !TQ_SHA256_X86_64 && !TQ_SHA256_ARMV8_SHA2
BlockFn accelerated_blocks() noexcept { return nullptr; }
#endif

BlockFn active_blocks() noexcept {
  static const BlockFn chosen = []() -> BlockFn {
    const char *force = std::getenv("TQ_DIGESTS_PORTABLE");
    const bool forced = force != nullptr && *force != '\0' && std::strcmp(force, "0") != 0;
    const BlockFn fast = forced ? nullptr : accelerated_blocks();
    return fast != nullptr ? fast : blocks_portable;
  }();
  return chosen;
}

}  // namespace tq::sha256_impl

namespace {

using tq::sha256_impl::active_blocks;

void add_bits(sha256_ctx *ctx, uint64_t bits) {
  const uint64_t total = ((uint64_t{ctx->bitlen[1]} << 32) | ctx->bitlen[0]) + bits;
  ctx->bitlen[0] = static_cast<uint32_t>(total);
  ctx->bitlen[1] = static_cast<uint32_t>(total >> 32);
}

void store_be32(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

}  // namespace

extern "C" void sha256_init(sha256_ctx *ctx) noexcept {
  if (ctx == nullptr) return;
  ctx->datalen = 0;
  ctx->bitlen[0] = ctx->bitlen[1] = 0;
  static constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(ctx->state, kInitial, sizeof kInitial);
}

// Whole blocks go to the compression straight from the caller's data; the context between calls
// still holds exactly the pending bytes, their count and the bits of completed blocks.
extern "C" void sha256_update(sha256_ctx *ctx, const unsigned char *data, unsigned int length) noexcept {
  if (ctx == nullptr || data == nullptr || length == 0) return;
  const auto blocks = active_blocks();
  uint32_t pending = ctx->datalen & 63;
  if (pending != 0) {
    const uint32_t take = length < 64 - pending ? length : 64 - pending;
    std::memcpy(ctx->data + pending, data, take);
    pending += take;
    data += take;
    length -= take;
    if (pending < 64) {
      ctx->datalen = pending;
      return;
    }
    blocks(ctx->state, ctx->data, 1);
    add_bits(ctx, 512);
  }
  const size_t whole = length / 64;
  if (whole != 0) {
    blocks(ctx->state, data, whole);
    add_bits(ctx, uint64_t{whole} * 512);
  }
  const uint32_t rest = length % 64;
  std::memcpy(ctx->data, data + whole * 64, rest);
  ctx->datalen = rest;
}

extern "C" void sha256_final(sha256_ctx *ctx, unsigned char *digest) noexcept {
  if (ctx == nullptr || digest == nullptr) return;
  const auto blocks = active_blocks();
  const uint32_t pending = ctx->datalen & 63;
  ctx->data[pending] = 0x80;
  if (pending < 56) {
    std::memset(ctx->data + pending + 1, 0, 55 - pending);
  } else {
    std::memset(ctx->data + pending + 1, 0, 63 - pending);
    blocks(ctx->state, ctx->data, 1);
    std::memset(ctx->data, 0, 56);
  }
  add_bits(ctx, uint64_t{pending} * 8);
  store_be32(ctx->data + 56, ctx->bitlen[1]);
  store_be32(ctx->data + 60, ctx->bitlen[0]);
  blocks(ctx->state, ctx->data, 1);
  for (int i = 0; i < 8; ++i) store_be32(digest + 4 * i, ctx->state[i]);
}

extern "C" void sha256_free(sha256_ctx *ctx) noexcept {
  if (ctx != nullptr) std::memset(ctx, 0, sizeof *ctx);
}

extern "C" void sha256(const char *text, char *out, size_t size) noexcept {
  if (text == nullptr || out == nullptr || size == 0) return;
  sha256_ctx ctx;
  sha256_init(&ctx);
  // The length parameter is 32 bits wide; longer texts go in several calls.
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  for (size_t left = std::strlen(text); left > 0;) {
    const unsigned int step = left > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(left);
    sha256_update(&ctx, p, step);
    p += step;
    left -= step;
  }
  unsigned char digest[32];
  sha256_final(&ctx, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  size_t written = 0;
  for (int i = 0; i < 32 && written + 1 < size; ++i) {
    out[written++] = kHex[digest[i] >> 4];
    if (written + 1 < size) out[written++] = kHex[digest[i] & 15];
  }
  out[written] = '\0';
  sha256_free(&ctx);
}
