// Seccomp filters for throwaway test children: the faults a hardened host or an old kernel shows.
#pragma once

#include <linux/filter.h>

#include <cstddef>
#include <functional>

namespace tqtest {

// Installs the filter in the calling process, after no-new-privileges; false where the kernel or an
// emulator refuses it.
bool install_seccomp_filter(sock_filter *code, size_t count);

// Why `works` does not hold in a fresh child here (an emulator that does not pass seccomp on), or
// nullptr. `works` installs a filter and shows its effect.
const char *seccomp_unavailable(const std::function<bool()> &works);

}  // namespace tqtest
