/*
 * Keeps answers in memory under a hash of the configuration folders' state. The caller takes a
 * stamp from ConfigStamp, then asks QuickCache for an answer stored under that same stamp; on a
 * miss, the answer read afterwards is stored under the stamp taken before the read. A change
 * during the read therefore makes the next lookup miss.
 */
#include "service/quick_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "sys/handles.h"
#include "sys/sys_path.h"

namespace tq::service {

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

void mix(uint64_t &h, const void *data, size_t size) {
  const auto *p = static_cast<const unsigned char *>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * kFnvPrime;
}

void mix_identity(uint64_t &h, const struct stat &st) {
  // Widening every field into one array means no struct padding, whose bytes are unspecified,
  // enters the hash.
  const uint64_t parts[] = {static_cast<uint64_t>(st.st_dev),          static_cast<uint64_t>(st.st_ino),
                            static_cast<uint64_t>(st.st_size),         static_cast<uint64_t>(st.st_ctim.tv_sec),
                            static_cast<uint64_t>(st.st_ctim.tv_nsec), static_cast<uint64_t>(st.st_mtim.tv_nsec)};
  mix(h, parts, sizeof parts);
}

uint64_t identity_of(const struct stat &st) {
  uint64_t h = kFnvOffset;
  mix_identity(h, st);
  return h;
}

}  // namespace

uint64_t ConfigStamp::now() {
  uint64_t h = kFnvOffset;
  for (Folder &f : folders_) {
    const tq::SysPath path(f.path);
    struct stat st;
    if (!path.ok() || stat(path.c_str(), &st) != 0) {
      f.fd.reset();
      // A marker stands in for an absent folder, so its appearing or vanishing changes the stamp;
      // the dropped descriptor forces a new listing later.
      mix(h, "-", 1);
      continue;
    }
    const uint64_t identity = identity_of(st);
    if (!f.fd || identity != f.identity) {
      f.fd.reset(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      // closedir closes the descriptor it was given, so the listing uses a duplicate and f.fd
      // stays open for fstatat.
      const tq::UniqueDir d(f.fd ? fdopendir(fcntl(f.fd.get(), F_DUPFD_CLOEXEC, 0)) : nullptr);
      if (!d) {
        f.fd.reset();
        mix(h, "-", 1);
        continue;
      }
      f.names.clear();
      while (const dirent *e = readdir(d.get()))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) f.names.emplace_back(e->d_name);
      // This identity was read before the listing, so a folder changed in between differs at the
      // next call and is listed again.
      f.identity = identity;
    }
    mix(h, &identity, sizeof identity);
    for (const std::string &name : f.names) {
      // The terminating zero is hashed too, keeping "ab", "c" distinct from "a", "bc".
      mix(h, name.c_str(), name.size() + 1);
      if (fstatat(f.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) mix_identity(h, st);
    }
  }
  return h;
}

// Methods are matched by address, so a BusMethod must outlive its entries.
size_t QuickCache::entry_for(const BusMethod &method, const std::string &args) const {
  const auto e = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry &x) { return x.method == &method && x.args == args; });
  return static_cast<size_t>(e - entries_.begin());
}

bool QuickCache::find(const BusMethod &method, const std::string &args, uint64_t stamp, int &status,
                      blob_buf &reply) const {
  const size_t at = entry_for(method, args);
  if (at == entries_.size() || entries_[at].stamp != stamp) return false;
  const Entry *e = &entries_[at];
  status = e->status;
  blob_put_raw(&reply, e->reply.data(), e->reply.size());
  return true;
}

void QuickCache::store(const BusMethod &method, const std::string &args, uint64_t stamp, int status,
                       const blob_attr *reply) {
  std::string bytes(static_cast<const char *>(blob_data(reply)), blob_len(reply));
  if (const size_t at = entry_for(method, args); at != entries_.size()) {
    entries_[at] = {&method, args, stamp, status, std::move(bytes)};
    return;
  }
  // Replacing an entry never gets here; with 128 held, a new call empties the cache and becomes
  // its only entry.
  if (entries_.size() >= kMaxEntries) entries_.clear();
  entries_.push_back({&method, args, stamp, status, std::move(bytes)});
}

}  // namespace tq::service
