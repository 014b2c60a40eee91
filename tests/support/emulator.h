// What qemu-user gets wrong, for the tests that must skip themselves under it.
#pragma once

namespace tqtest {

// Why the interface list cannot be read here, or nullptr. On big-endian MIPS qemu 7.2 leaves a
// netlink attribute of this kernel unconverted for the guest, and musl's getifaddrs then never
// returns (in a program of its own too).
constexpr const char *interface_list_unreadable() noexcept {
#if defined(TQ_TESTS_UNDER_EMULATOR) && defined(__mips__) && defined(__MIPSEB__)
  return "qemu-user garbles the interface list on big-endian MIPS: getifaddrs never returns";
#else
  return nullptr;
#endif
}

}  // namespace tqtest
