// Interface queries by socket ioctl, shared by the address and statistics topics.
#pragma once

#include <net/if.h>

#include <cstddef>

namespace tq {

// An interface request naming `ifname`, cut to the 15 characters the kernel takes.
ifreq make_ifreq(const char *ifname) noexcept;

// Asks for an IPv4 address of the interface (SIOCGIFADDR, SIOCGIFNETMASK) as dotted text into out;
// out is untouched unless the kernel answers and the text fits in size.
// False also when no socket could be made (*no_socket set then, if given).
bool query_ipv4(const char *ifname, unsigned long request, char *out, size_t size, bool *no_socket = nullptr) noexcept;

}  // namespace tq
