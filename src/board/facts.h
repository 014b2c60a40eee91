// What the catalogue can say about a model. Every member defaults to what an unlisted model gets,
// so an entry names only where its board differs; an empty text is none.
#pragma once

#include <cstdint>

#include "board/inline_text.h"

namespace tq::board {

// Where the factory partition is looked for, besides the partition table's "art" or "factory".
enum class ArtSearch : unsigned char {
  kStandard,
  kAlsoSetting0,     // then a "setting0" partition
  kFactoryLabelOnly  // blkid labels "factory"/"Factory" only, not "art" or "0:ART"
};

struct SecondWan {
  InlineText<8> port{};  // the device, when neither override nor VLAN names one
  // Without the secondwan_vlan_port node the LAN override stands for the second WAN.
  bool lan_override_without_vlan_node = false;

  constexpr bool operator==(const SecondWan &) const = default;
};

enum class Restart : unsigned char { kScript, kBus };
enum class Reload : unsigned char { kAsRestart, kBus, kScript };

struct Network {
  Restart restart = Restart::kScript;
  Reload reload = Reload::kAsRestart;

  constexpr bool operator==(const Network &) const = default;
};

inline constexpr Network kOverBus{Restart::kBus, Reload::kBus};

enum class Pause : unsigned char { kCaller, kShortReset };  // the short reset ignores the caller's pause

// The GPIO line that powers the modem off and on again.
struct PowerCycle {
  InlineText<16> gpio{};  // none: the model cannot cycle it
  InlineText<2> off{};    // written first
  InlineText<2> on{};     // written after the pause
  Pause pause = Pause::kCaller;
  bool pci_modem = false;  // with the modem on PCI, remove and rescan it instead

  constexpr bool operator==(const PowerCycle &) const = default;
};

consteval PowerCycle usb_power(bool pci_modem = false) { return {"usb_power", "0", "1", Pause::kCaller, pci_modem}; }

enum class SwitchReset : unsigned char { kNone, kSwconfig, kPhyPower };

// How a port's link is read: through the port map, a switch port, or an interface.
enum class Probe : unsigned char { kUnlisted, kPortMap, kSwitch, kInterface };

struct Cable {
  Probe probe = Probe::kUnlisted;
  InlineText<8> device{};  // switch name, or interface name
  InlineText<3> port{};    // switch port

  constexpr bool operator==(const Cable &) const = default;
};

consteval Cable port_map() { return {Probe::kPortMap, {}, {}}; }
template <std::size_t N, std::size_t P>
consteval Cable switch_port(const char (&switch_name)[N], const char (&port)[P]) {
  return {Probe::kSwitch, switch_name, port};
}
template <std::size_t N>
consteval Cable interface(const char (&ifname)[N]) {
  return {Probe::kInterface, ifname, {}};
}

struct Features {
  bool cbc_cipher = false;  // the VPN client's default cipher is AES-128-CBC
  bool dual_firmware = false;
  bool partition_layout = false;
  bool mesh_subnet_upgrade = false;
  bool no_tethering = false;
  bool mt_series = false;
  bool wan_mac_from_base = false;  // an unconfigured WAN address is the base address

  constexpr bool operator==(const Features &) const = default;
};

inline constexpr int64_t kMiB = 1024 * 1024;
inline constexpr int64_t kEightThousandMillion = 8000000000;  // not 8 GiB

// Facts looked up with the model code's letter case counting.
struct ExactFacts {
  InlineText<12> password_skip{};  // dd's skip operand in the factory partition; none: no password
  InlineText<10> silkprint{};      // the label printed at the port
  ArtSearch art = ArtSearch::kStandard;
  bool second_wan_mac = false;  // the second WAN port has its own address, one above the base
  SecondWan second_wan{};
  Network network{};
  PowerCycle power{};
  SwitchReset switch_reset = SwitchReset::kNone;
  int64_t max_image = 0;         // bytes; 0: from the partition table
  bool image_in_rootfs = false;  // the partition table's "rootfs" also takes the image
  unsigned int flash_kib = 0;    // a size known under the exact code only; 0: none
  Features features{};
  Cable wan_cable{};         // unlisted: the interface the hardware tree names as WAN
  Cable second_wan_cable{};  // unlisted: no second WAN port

  constexpr bool operator==(const ExactFacts &) const = default;
};

enum class Release : unsigned char {
  kPlain,           // release
  kRelease4,        // release4
  kNandRelease4,    // release4 and rc, under nand/ when the board has NAND flash
  kKestrelPartner,  // kestrel/release when the partner is kestrel
  kOrbEdition       // the ORB unit's own address
};

// Facts looked up with letter case ignored, as the firmware server's codes compare.
struct AnyCaseFacts {
  Release release = Release::kPlain;
  InlineText<12> orb_edition{};     // kOrbEdition: the unit's folder under the code
  InlineText<12> open_edition{};    // the code an open ("-op") version downloads as
  unsigned int flash_kib = 0;       // 0: 16 MiB
  unsigned int nand_flash_kib = 0;  // with NAND flash, when not 0

  constexpr bool operator==(const AnyCaseFacts &) const = default;
};

struct Model {
  InlineText<8> code{};
  ExactFacts exact{};
  AnyCaseFacts any_case{};
  // Looked up by the model node containing the code: a PHY that firmware below 4.6 cannot drive
  // (identifier registers 2 and 3).
  InlineText<9> unfit_phy{};
};

}  // namespace tq::board
