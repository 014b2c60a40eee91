#include "input.h"

#include <cstdio>
#include <cstring>

namespace tqutil {

bool read_input(const char *path, std::string &text) {
  const bool use_stdin = std::strcmp(path, "-") == 0;
  FILE *f = use_stdin ? stdin : std::fopen(path, "rb");
  if (f == nullptr) return false;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  const bool ok = !std::ferror(f);
  if (!use_stdin) std::fclose(f);
  return ok;
}

}  // namespace tqutil
