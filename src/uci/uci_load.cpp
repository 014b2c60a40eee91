#include "uci/uci_load.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "sys/fd_io.h"
#include "sys/handles.h"
#include "sys/sys_path.h"
#include "sys/tmp_record.h"
#include "uci/uci_delta.h"

namespace tq::uci {

namespace {

// Any local user may write under /tmp: a delta counts only when it is a record root or we left
// there (tmp_record.h), and only up to the bound. It is read under the shared lock libuci's readers
// take, so that a `uci set` appending to it is seen whole; a lock held for long (a stuck writer)
// does not hold us: we read anyway.
bool read_delta(const char *path, std::string &text) {
  const UniqueFd fd(open_shared_tmp_record(path, kDeltaLimit));
  if (!fd) return false;
  for (int tries = 0; tries < 50 && flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK; ++tries)
    usleep(2000);
  // Room for it all first, outside read_all's catch: without memory for the pending changes the
  // configuration is unreadable, not read as if nothing were pending.
  struct stat st;
  if (fstat(fd.get(), &st) == 0 && st.st_size > 0 && static_cast<unsigned long long>(st.st_size) <= kDeltaLimit)
    text.reserve(static_cast<size_t>(st.st_size));
  return read_all(fd.get(), text, kDeltaLimit);
}

}  // namespace

bool load_current(const char *config, Package &out) {
  if (!load(config, out)) return false;
  try {
    const SysPath path = SysPath::format("/tmp/.uci/%s", config);
    std::string text;
    if (path.ok() && read_delta(path, text)) apply_delta(config, text, out);
    return true;
  } catch (const std::bad_alloc &) {
    out.sections.clear();
    return false;
  }
}

}  // namespace tq::uci
