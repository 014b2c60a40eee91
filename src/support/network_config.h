// Changes to the `network` configuration. The firmware build writes through libuci (TQ_WITH_UCI);
// elsewhere our writer rewrites <root>/etc/config/network the way libuci's commit does.
#pragma once

namespace tq::network_config {

// Sets `option` of the first section of type `device` whose option `name` is a plain string equal
// to `device`, and commits the configuration. False when nothing was written: no such section, a
// configuration that is missing or does not parse, or a failed write (the old file then stays).
bool set_device_option(const char *device, const char *option, const char *value) noexcept;

}  // namespace tq::network_config
