// What the catalogue can say about a model. Every member defaults to what an unlisted model gets,
// so an entry names only where its board differs.
#pragma once

#include <cstdint>
#include <string_view>

namespace tq::board {

// Where the factory partition is looked for, besides the partition table's "art" or "factory".
enum class ArtSearch {
  kStandard,
  kAlsoSetting0,     // then a "setting0" partition
  kFactoryLabelOnly  // blkid labels "factory"/"Factory" only, not "art" or "0:ART"
};

struct SecondWan {
  const char *port = nullptr;  // the device, when neither override nor VLAN names one
  // Without the secondwan_vlan_port node the LAN override stands for the second WAN.
  bool lan_override_without_vlan_node = false;
};

enum class Restart { kScript, kBus };
enum class Reload { kAsRestart, kBus, kScript };

struct Network {
  Restart restart = Restart::kScript;
  Reload reload = Reload::kAsRestart;
};

inline constexpr Network kOverBus{Restart::kBus, Reload::kBus};

enum class Pause { kCaller, kShortReset };  // the short reset ignores the caller's pause

// The GPIO line that powers the modem off and on again.
struct PowerCycle {
  const char *gpio = nullptr;  // none: the model cannot cycle it
  const char *off = "";        // written first
  const char *on = "";         // written after the pause
  Pause pause = Pause::kCaller;
  bool pci_modem = false;  // with the modem on PCI, remove and rescan it instead
};

constexpr PowerCycle usb_power(bool pci_modem = false) { return {"usb_power", "0", "1", Pause::kCaller, pci_modem}; }

enum class SwitchReset { kNone, kSwconfig, kPhyPower };

// How a port's link is read: through the port map, a switch port, or an interface.
enum class Probe { kUnlisted, kPortMap, kSwitch, kInterface };

struct Cable {
  Probe probe = Probe::kUnlisted;
  const char *device = "";  // switch name, or interface name
  const char *port = "";    // switch port
};

constexpr Cable port_map() { return {Probe::kPortMap, "", ""}; }
constexpr Cable switch_port(const char *switch_name, const char *port) { return {Probe::kSwitch, switch_name, port}; }
constexpr Cable interface(const char *ifname) { return {Probe::kInterface, ifname, ""}; }

struct Features {
  bool cbc_cipher = false;  // the VPN client's default cipher is AES-128-CBC
  bool dual_firmware = false;
  bool partition_layout = false;
  bool mesh_subnet_upgrade = false;
  bool no_tethering = false;
  bool mt_series = false;
  bool wan_mac_from_base = false;  // an unconfigured WAN address is the base address
};

inline constexpr int64_t kMiB = 1024 * 1024;
inline constexpr int64_t kEightThousandMillion = 8000000000;  // not 8 GiB

// Facts looked up with the model code's letter case counting.
struct ExactFacts {
  const char *password_skip = nullptr;  // dd's skip operand in the factory partition; none: no password
  const char *silkprint = nullptr;      // the label printed at the port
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
};

enum class Release {
  kPlain,           // release
  kRelease4,        // release4
  kNandRelease4,    // release4 and rc, under nand/ when the board has NAND flash
  kKestrelPartner,  // kestrel/release when the partner is kestrel
  kOrbEdition       // the ORB unit's own address
};

// Facts looked up with letter case ignored, as the firmware server's codes compare.
struct AnyCaseFacts {
  Release release = Release::kPlain;
  const char *orb_release = nullptr;   // kOrbEdition: the address format, server then code
  const char *open_edition = nullptr;  // the code an open ("-op") version downloads as
  unsigned int flash_kib = 0;          // 0: 16 MiB
  unsigned int nand_flash_kib = 0;     // with NAND flash, when not 0
};

struct Model {
  std::string_view code;
  ExactFacts exact{};
  AnyCaseFacts any_case{};
  // Looked up by the model node containing the code: a PHY that firmware below 4.6 cannot drive
  // (identifier registers 2 and 3).
  const char *unfit_phy = nullptr;
};

}  // namespace tq::board
