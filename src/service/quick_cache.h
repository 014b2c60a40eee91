// Quick answers that come from configuration, kept with a stamp of the configuration files they
// were read under: the bus loop only looks at the files' identities (device, inode, size, change
// time) and answers from memory, and a changed stamp sends the call to a worker that reads again.
// Reading a large package, or pending changes, on the loop would hold every quick caller.
#pragma once

extern "C" {
#include <libubox/blobmsg.h>
}

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "service/board_object.h"
#include "sys/handles.h"

namespace tq::service {

// A stamp of the configuration (the entries of /etc/config, the override folder /var/run/uci and
// /tmp/.uci under the system root: every place the reader takes configuration from);
// it changes whenever a file there is written, replaced, added or removed. A folder is listed
// again only when it changed itself, so a stamp costs a stat per entry (and each folder is kept
// open meanwhile).
class ConfigStamp {
 public:
  uint64_t now();

 private:
  struct Folder {
    const char *path;
    uint64_t identity = 0;
    tq::UniqueFd fd;  // open while listed
    std::vector<std::string> names;
  };
  Folder folders_[3] = {{"/etc/config", 0, {}, {}}, {"/var/run/uci", 0, {}, {}}, {"/tmp/.uci", 0, {}, {}}};
};

class QuickCache {
 public:
  // Distinct calls kept; past it the cache starts again, so odd arguments cannot grow it.
  static constexpr size_t kMaxEntries = 128;

  // The answer kept for this call under `stamp`, put into `reply`; false when there is none.
  bool find(const BusMethod &method, const std::string &args, uint64_t stamp, int &status, blob_buf &reply) const;
  void store(const BusMethod &method, const std::string &args, uint64_t stamp, int status, const blob_attr *reply);

 private:
  struct Entry {
    const BusMethod *method;
    std::string args;
    uint64_t stamp;
    int status;
    std::string reply;  // the reply's attributes, as they go on the bus
  };
  size_t entry_for(const BusMethod &method, const std::string &args) const;  // entries_.size() when absent
  std::vector<Entry> entries_;
};

}  // namespace tq::service
