// md5sum, sha256, base64.
#include <sys/stat.h>
#include <tq-utils.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "input.h"

namespace tqutil {

namespace {

// A null name prints the digest alone, the form cmd_sha256() uses for both of its inputs.
void print_hex(const unsigned char *digest, std::size_t size, const char *name) {
  for (std::size_t i = 0; i < size; ++i) std::printf("%02x", digest[i]);
  if (name != nullptr) std::printf("  %s", name);
  std::printf("\n");
}

// "-": standard input, streamed, so a secret or an image of any size need not be a file.
bool md5_of_input(unsigned char (&digest)[16]) {
  md5_ctx ctx;
  md5_begin(&ctx);
  const bool ok = each_input_piece([&](const unsigned char *p, std::size_t n) { md5_hash(p, n, &ctx); });
  // The context is finished after a failed read too, but the digest is then that of a partial
  // input; the caller must look at the result first.
  md5_end(digest, &ctx);
  return ok;
}

}  // namespace

int cmd_md5sum(int argc, char **argv) {
  if (argc < 2) return usage_error("md5sum", "needs FILE... (- for standard input)");
  // One unreadable file does not stop the others: the loop goes on, and the exit code remembers
  // the failure.
  int status = kOk;
  for (int i = 1; i < argc; ++i) {
    unsigned char digest[16];
    if (std::strcmp(argv[i], "-") == 0) {
      if (!md5_of_input(digest)) {
        complain("tqutil md5sum: cannot read standard input: %s", std::strerror(errno));
        status = kNo;
        continue;
      }
      print_hex(digest, sizeof digest, "-");
      continue;
    }
    // A folder opens and reads as empty on some systems; its digest would be that of nothing.
    struct stat st;
    // A failing stat() is not reported here; the path falls through to md5sum(), whose failure is.
    if (stat(argv[i], &st) == 0 && S_ISDIR(st.st_mode)) {
      complain("tqutil md5sum: %s: is a folder", argv[i]);
      status = kNo;
      continue;
    }
    if (md5sum(argv[i], digest) < 0) {
      complain("tqutil md5sum: cannot read %s", argv[i]);
      status = kNo;
      continue;
    }
    print_hex(digest, sizeof digest, argv[i]);
  }
  return status;
}

int cmd_sha256(int argc, char **argv) {
  if (argc != 2) return usage_error("sha256", "needs one TEXT, or - for standard input");
  if (std::strcmp(argv[1], "-") != 0) {
    // 32 digest bytes make 64 hex digits, plus the terminating NUL.
    char hex[65] = "";
    sha256(argv[1], hex, sizeof hex);
    std::printf("%s\n", hex);
    return kOk;
  }
  sha256_ctx ctx;
  sha256_init(&ctx);
  const bool ok = each_input_piece([&](const unsigned char *p, std::size_t n) {
    sha256_update(&ctx, p, static_cast<unsigned int>(n));  // pieces are far below 4 GiB
  });
  unsigned char digest[32];
  sha256_final(&ctx, digest);
  // Released before the read result is examined, so the error return does not leak the context.
  sha256_free(&ctx);
  if (!ok) {
    complain("tqutil sha256: cannot read standard input: %s", std::strerror(errno));
    return kNo;
  }
  print_hex(digest, sizeof digest, nullptr);
  return kOk;
}

int cmd_base64(int argc, char **argv) {
  if (argc != 2) return usage_error("base64", "needs encode or decode (input on standard input)");
  const std::string_view how = argv[1];
  if (how != "encode" && how != "decode") return usage_error("base64", "needs encode or decode");
  std::string in;
  if (!read_input("-", in)) {
    complain("tqutil base64: cannot read standard input: %s", std::strerror(errno));
    return kNo;
  }
  if (how == "encode") {
    // Four characters per full group of three bytes, four more for a remainder, and one for the
    // NUL. Four input bytes give 4 / 3 * 4 + 5 = 9: eight characters and the NUL.
    std::string out(in.size() / 3 * 4 + 5, '\0');
    const int n = tq_b64_encode(in.data(), in.size(), out.data(), out.size());
    if (n < 0) return kNo;
    std::printf("%.*s\n", n, out.c_str());
    return kOk;
  }
  // A first call without a buffer yields the decoded size, or a negative number for invalid input;
  // the second call does the decoding.
  const int size = tq_b64_decode(in.c_str(), nullptr, 0);
  if (size < 0) {
    complain("tqutil base64: not valid Base64");
    return kNo;
  }
  // The extra byte keeps the vector from being empty, so that the second call gets a real buffer
  // even when nothing is decoded.
  std::vector<unsigned char> out(static_cast<size_t>(size) + 1);
  const int n = tq_b64_decode(in.c_str(), out.data(), out.size());
  if (n < 0) return kNo;
  // Decoded data may contain NUL bytes, so it is written by length, and no newline is added to it.
  std::fwrite(out.data(), 1, static_cast<size_t>(n), stdout);
  return kOk;
}

}  // namespace tqutil
