// Where programs are looked for when PATH is unset: the firmware's own folders, the same for
// tq_exec and for tqutil exec.
#pragma once

namespace tq::exec {

inline constexpr char kDefaultSearchList[] = "/sbin:/usr/sbin:/bin:/usr/bin";

}  // namespace tq::exec
