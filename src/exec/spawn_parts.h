// What posix_spawn takes beside the program, each released on every path.
#pragma once

#include <spawn.h>

namespace tq::exec {

struct FileActions {
  posix_spawn_file_actions_t actions;
  bool ok = posix_spawn_file_actions_init(&actions) == 0;
  FileActions() noexcept = default;
  FileActions(const FileActions &) = delete;
  FileActions &operator=(const FileActions &) = delete;
  ~FileActions() {
    if (ok) posix_spawn_file_actions_destroy(&actions);
  }
};

// With `own_group`, the child leads a process group of its own, so that a kill of the group ends
// whatever it started too.
struct SpawnAttributes {
  posix_spawnattr_t attr;
  bool initialised = posix_spawnattr_init(&attr) == 0;
  bool ok;
  explicit SpawnAttributes(bool own_group) noexcept
      : ok(initialised && (!own_group || (posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP) == 0 &&
                                          posix_spawnattr_setpgroup(&attr, 0) == 0))) {}
  SpawnAttributes(const SpawnAttributes &) = delete;
  SpawnAttributes &operator=(const SpawnAttributes &) = delete;
  ~SpawnAttributes() {
    if (initialised) posix_spawnattr_destroy(&attr);
  }
};

}  // namespace tq::exec
