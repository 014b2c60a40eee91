// Where programs are looked for when PATH is unset: the firmware's own folders, the same for
// tq_exec, for tqutil exec and behind a simulated board's tools.
#pragma once

#include <cstddef>

namespace tq::exec {

inline constexpr char kDefaultSearchList[] = "/sbin:/usr/sbin:/bin:/usr/bin";

// The file that the path search will run, into `found`; a name holding a slash is its own path.
// False, with errno, when there is none.
bool find_program(const char *program, char *found, size_t size) noexcept;

}  // namespace tq::exec
