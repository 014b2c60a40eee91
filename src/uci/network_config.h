// Changes to the `network` configuration, in every build by our writer: libuci's commit renames a
// short file into place on a full disk and, having unlocked first, lets a waiting writer work from
// stale text. The file comes out as libuci's commit writes it, under the lock libuci takes.
#pragma once

namespace tq::network_config {

// Sets `option` of the first section of type `device` whose option `name` is a plain string equal
// to `device`, and commits the configuration. False when nothing was written: no such section, a
// configuration that is missing or does not parse, or a failed write (the old file then stays).
bool set_device_option(const char *device, const char *option, const char *value) noexcept;

}  // namespace tq::network_config
