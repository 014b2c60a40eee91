/*
 * Remembers the answers of bus methods for as long as the configuration looks unchanged.
 * config_stamp() hashes names and file metadata of two directories into one number, store() keeps
 * it beside the answer, and find() answers only when the caller's stamp equals it. Method address
 * and argument bytes together form the key.
 */
#include "bus_quick_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "sys/handles.h"
#include "sys/sys_path.h"

namespace tqutil {

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

void mix(uint64_t &h, const void *data, size_t size) {
  const auto *p = static_cast<const unsigned char *>(data);
  // The multiplication wraps modulo 2^64, which is well defined for unsigned types.
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * kFnvPrime;
}

void mix_identity(uint64_t &h, const struct stat &st) {
  // Widened to one type, so no padding bytes with arbitrary content enter the hash.
  const uint64_t parts[] = {static_cast<uint64_t>(st.st_dev),          static_cast<uint64_t>(st.st_ino),
                            static_cast<uint64_t>(st.st_size),         static_cast<uint64_t>(st.st_ctim.tv_sec),
                            static_cast<uint64_t>(st.st_ctim.tv_nsec), static_cast<uint64_t>(st.st_mtim.tv_nsec)};
  mix(h, parts, sizeof parts);
}

// The directory and every entry in it, by name and identity; nothing is opened but the directory.
void mix_directory(uint64_t &h, const char *path) {
  const tq::SysPath dir(path);
  if (!dir.ok()) return;
  const tq::UniqueDir d(opendir(dir.c_str()));
  if (!d) {
    // A missing directory leaves a mark of its own, so its appearing later changes the stamp.
    mix(h, "-", 1);
    return;
  }
  struct stat st;
  if (fstat(dirfd(d.get()), &st) == 0) mix_identity(h, st);
  while (const dirent *e = readdir(d.get())) {
    if (e->d_name[0] == '.' && (e->d_name[1] == '\0' || (e->d_name[1] == '.' && e->d_name[2] == '\0'))) continue;
    // The terminating NUL is hashed too, which keeps a name apart from the bytes that follow it.
    mix(h, e->d_name, std::strlen(e->d_name) + 1);
    if (fstatat(dirfd(d.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) mix_identity(h, st);
  }
}

}  // namespace

uint64_t config_stamp() {
  uint64_t h = kFnvOffset;
  mix_directory(h, "/etc/config");
  mix_directory(h, "/tmp/.uci");
  return h;
}

bool QuickCache::find(const BusMethod &method, const std::string &args, uint64_t stamp, int &status,
                      blob_buf &reply) const {
  const auto e = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry &x) { return x.method == &method && x.args == args; });
  // An outdated entry stays in place until store() overwrites it under the same key.
  if (e == entries_.end() || e->stamp != stamp) return false;
  status = e->status;
  // Appends the saved attributes without an outer header, matching the blob_data() bytes that
  // store() copied.
  blob_put_raw(&reply, e->reply.data(), e->reply.size());
  return true;
}

void QuickCache::store(const BusMethod &method, const std::string &args, uint64_t stamp, int status,
                       const blob_attr *reply) {
  std::string bytes(static_cast<const char *>(blob_data(reply)), blob_len(reply));
  const auto e = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry &x) { return x.method == &method && x.args == args; });
  if (e != entries_.end()) {
    *e = {&method, args, stamp, status, std::move(bytes)};
    return;
  }
  // A new key arriving at a full cache empties it completely; replacing an existing key never gets
  // here.
  if (entries_.size() >= kMaxEntries) entries_.clear();
  entries_.push_back({&method, args, stamp, status, std::move(bytes)});
}

}  // namespace tqutil
