// Every model the library tells apart, one entry each (board/facts.h says what a member means).
// A model that is not here gets every default.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "board/facts.h"

namespace tq::board {

// A plain array: g++ 12 places a deduced std::array of these in writable data.
inline constexpr Model kModels[] = {
    Model{.code = "dn30",
          .exact = {.features = {.no_tethering = true, .mt_series = true}, .wan_cable = switch_port("switch0", "0")}},
    Model{.code = "dn32",
          .exact = {.network = kOverBus,
                    .switch_reset = SwitchReset::kSwconfig,
                    .wan_cable = switch_port("switch0", "5")},
          .any_case = {.flash_kib = 131072}},
    Model{.code = "dn33",
          .exact = {.password_skip = "64",
                    .second_wan = {"eth1"},
                    .network = kOverBus,
                    .power = {"cellular_reset", "1", "0", Pause::kShortReset},
                    .image_in_rootfs = true,
                    .second_wan_cable = interface("eth1")},
          .any_case = {.release = Release::kOrbEdition, .orb_edition = "orb-k2"}},
    Model{.code = "dn34",
          .exact = {.password_skip = "64",
                    .second_wan = {"eth1"},
                    .network = kOverBus,
                    .power = usb_power(true),
                    .max_image = kEightThousandMillion,
                    .second_wan_cable = interface("eth1")}},
    Model{.code = "dn35",
          .exact = {.network = kOverBus, .power = {"gpio0", "1", "0"}, .switch_reset = SwitchReset::kSwconfig},
          .any_case = {.release = Release::kRelease4, .flash_kib = 16384, .nand_flash_kib = 131072}},
    Model{.code = "dn36",
          .exact = {.network = kOverBus, .power = {"pci_power", "0", "1"}, .switch_reset = SwitchReset::kSwconfig},
          .any_case = {.release = Release::kRelease4, .flash_kib = 16384}},
    Model{.code = "dn37",
          .exact = {.network = kOverBus, .power = {"lte_power", "0", "1"}, .switch_reset = SwitchReset::kSwconfig},
          .any_case = {.release = Release::kRelease4, .flash_kib = 131072}},
    // Its flash size is known under the exact code only.
    Model{.code = "dn37v2",
          .exact = {.second_wan = {"eth0"},
                    .network = kOverBus,
                    .power = {"lte_reset", "1", "0", Pause::kShortReset},
                    .flash_kib = 131072,
                    .second_wan_cable = interface("eth0")},
          .any_case = {.release = Release::kOrbEdition, .orb_edition = "orb-k3-pro"}},
    Model{.code = "dn38",
          .exact = {.password_skip = "64",
                    .second_wan = {"eth1"},
                    .network = kOverBus,
                    .power = usb_power(true),
                    .max_image = kEightThousandMillion,
                    .second_wan_cable = interface("eth1")},
          .any_case = {.release = Release::kOrbEdition, .orb_edition = "orb-k1"}},
    Model{.code = "fu21",
          .exact = {.network = kOverBus, .switch_reset = SwitchReset::kPhyPower, .max_image = 64 * kMiB},
          .any_case = {.release = Release::kRelease4, .flash_kib = 524288}},
    Model{.code = "fu22",
          .exact = {.network = {Restart::kScript, Reload::kBus},
                    .switch_reset = SwitchReset::kSwconfig,
                    .features = {.no_tethering = true}},
          .any_case = {.flash_kib = 131072}},
    Model{.code = "fu23",
          .exact = {.network = {Restart::kBus, Reload::kAsRestart}, .wan_cable = switch_port("switch0", "0")},
          .any_case = {.release = Release::kRelease4}},
    Model{.code = "fu24",
          .exact = {.network = {Restart::kBus, Reload::kScript}, .wan_cable = switch_port("switch0", "0")},
          .any_case = {.release = Release::kRelease4}},
    Model{.code = "fu25",
          .exact = {.password_skip = "$((0x450))", .second_wan = {"eth1"}, .second_wan_cable = interface("eth1")}},
    Model{.code = "fu26",
          .exact = {.network = kOverBus,
                    .switch_reset = SwitchReset::kSwconfig,
                    .features = {.no_tethering = true, .wan_mac_from_base = true}},
          .any_case = {.release = Release::kRelease4, .flash_kib = 16384}},
    Model{.code = "hw31",
          .exact = {.password_skip = "$((0x100))", .network = kOverBus, .power = usb_power(), .image_in_rootfs = true},
          .any_case = {.release = Release::kRelease4}},
    Model{.code = "hw32",
          .exact = {.password_skip = "$((0x100))", .network = kOverBus, .power = usb_power(), .image_in_rootfs = true}},
    Model{.code = "jq61",
          .exact = {.password_skip = "64",
                    .art = ArtSearch::kFactoryLabelOnly,
                    .network = kOverBus,
                    .max_image = kEightThousandMillion}},
    Model{.code = "jq62",
          .exact = {.network = kOverBus, .power = {"lte_power", "0", "1"}, .switch_reset = SwitchReset::kSwconfig},
          .any_case = {.release = Release::kRelease4, .flash_kib = 16384, .nand_flash_kib = 131072}},
    Model{.code = "kj41",
          .exact = {.network = kOverBus, .switch_reset = SwitchReset::kPhyPower},
          .any_case = {.release = Release::kRelease4, .flash_kib = 32768}},
    Model{.code = "kj42",
          .exact = {.switch_reset = SwitchReset::kPhyPower,
                    .max_image = 64 * kMiB,
                    .features = {.mesh_subnet_upgrade = true}},
          .any_case = {.release = Release::kRelease4, .flash_kib = 524288}},
    Model{.code = "kj43",
          .exact = {.password_skip = "64",
                    .silkprint = "LAN1",
                    .second_wan_mac = true,
                    .second_wan = {"eth1.3", true},
                    .network = kOverBus,
                    .image_in_rootfs = true,
                    .wan_cable = switch_port("switch1", "1"),
                    .second_wan_cable = switch_port("switch1", "2")}},
    Model{.code = "pk81",
          .exact = {.network = kOverBus, .features = {.mt_series = true}},
          .any_case = {.release = Release::kRelease4, .flash_kib = 32768}},
    Model{.code = "pk82",
          .exact = {.network = kOverBus, .power = usb_power(), .max_image = kEightThousandMillion},
          .unfit_phy = "03a2a411"},
    Model{.code = "pk83", .exact = {.wan_cable = switch_port("switch0", "0")}},
    Model{.code = "pk84",
          .exact = {.password_skip = "64", .network = kOverBus, .power = usb_power()},
          .any_case = {.open_edition = "pk84-open"}},
    Model{.code = "pk85", .any_case = {.flash_kib = 16384}},
    Model{.code = "pk86", .any_case = {.flash_kib = 16384}},
    Model{.code = "pk86-v2",
          .exact = {.network = kOverBus,
                    .switch_reset = SwitchReset::kSwconfig,
                    .features = {.mt_series = true},
                    .wan_cable = switch_port("switch0", "0")},
          .any_case = {.release = Release::kRelease4, .flash_kib = 16384}},
    Model{.code = "pk88",
          .exact = {.password_skip = "$((0x4040))",
                    .second_wan = {"eth1"},
                    .network = {Restart::kScript, Reload::kBus},
                    .second_wan_cable = interface("eth1")}},
    Model{.code = "pk89",
          .exact = {.password_skip = "$((0x4040))",
                    .second_wan_mac = true,
                    .second_wan = {"eth0.2"},
                    .network = {Restart::kBus, Reload::kScript},
                    .switch_reset = SwitchReset::kSwconfig,
                    .max_image = kEightThousandMillion,
                    .second_wan_cable = switch_port("switch0", "0")}},
    Model{.code = "pk90",
          .exact = {.password_skip = "64",
                    .silkprint = "WAN/LAN1",
                    .second_wan_mac = true,
                    .second_wan = {"lan1"},
                    .network = kOverBus,
                    .power = usb_power(),
                    .max_image = kEightThousandMillion,
                    .second_wan_cable = interface("lan1")},
          .any_case = {.release = Release::kKestrelPartner, .open_edition = "pk90-open"}},
    Model{.code = "pk91", .exact = {.wan_cable = switch_port("switch0", "0")}},
    Model{.code = "qr11",
          .exact = {.password_skip = "64", .network = kOverBus, .power = usb_power()},
          .any_case = {.flash_kib = 131072}},
    Model{.code = "qr12",
          .exact = {.network = kOverBus,
                    .switch_reset = SwitchReset::kPhyPower,
                    .max_image = 128 * kMiB,
                    .features = {.no_tethering = true}},
          .any_case = {.release = Release::kRelease4, .flash_kib = 131072}},
    Model{.code = "ty11",
          .exact = {.network = kOverBus,
                    .max_image = 256 * kMiB,
                    .features = {.cbc_cipher = true, .partition_layout = true}},
          .any_case = {.release = Release::kRelease4, .flash_kib = 524288}},
    Model{.code = "ty12",
          .exact = {.network = kOverBus,
                    .switch_reset = SwitchReset::kSwconfig,
                    .features = {.no_tethering = true, .mt_series = true},
                    .wan_cable = switch_port("switch0", "0")},
          .any_case = {.release = Release::kRelease4}},
    Model{.code = "ty13",
          .exact = {.password_skip = "$((0x4040))", .art = ArtSearch::kAlsoSetting0, .max_image = 128 * kMiB}},
    Model{.code = "vy51",
          .exact = {.password_skip = "$((0x4040))",
                    .second_wan = {"eth1"},
                    .network = kOverBus,
                    .max_image = kEightThousandMillion,
                    .second_wan_cable = interface("eth1")}},
    Model{.code = "vy52",
          .exact = {.password_skip = "$((0x4040))",
                    .second_wan = {"eth1.2"},
                    .network = {Restart::kBus, Reload::kScript},
                    .max_image = kEightThousandMillion,
                    .wan_cable = port_map(),
                    .second_wan_cable = port_map()}},
    Model{.code = "vy53",
          .exact = {.password_skip = "64",
                    .second_wan = {"eth1"},
                    .network = {Restart::kBus, Reload::kScript},
                    .image_in_rootfs = true,
                    .second_wan_cable = interface("eth1")}},
    Model{.code = "vy54",
          .exact = {.password_skip = "$((0x100))", .network = kOverBus, .max_image = kEightThousandMillion}},
    Model{.code = "vy55", .exact = {.second_wan = {"lan1"}, .second_wan_cable = interface("lan1")}},
    Model{.code = "vy56",
          .exact = {.password_skip = "64",
                    .second_wan = {"eth1.2"},
                    .network = {Restart::kBus, Reload::kScript},
                    .max_image = kEightThousandMillion,
                    .second_wan_cable = switch_port("switch1", "7")}},
    Model{.code = "vy57",
          .exact = {.password_skip = "64",
                    .second_wan = {"eth1.2"},
                    .network = {Restart::kBus, Reload::kScript},
                    .max_image = kEightThousandMillion,
                    .second_wan_cable = switch_port("switch1", "7")}},
    Model{.code = "wz71",
          .exact = {.password_skip = "$((0x4040))",
                    .second_wan = {"lan"},
                    .network = kOverBus,
                    .features = {.mt_series = true},
                    .second_wan_cable = interface("lan")},
          .any_case = {.flash_kib = 131072}},
    Model{.code = "wz72",
          .exact = {.network = kOverBus, .switch_reset = SwitchReset::kSwconfig},
          .any_case = {.release = Release::kRelease4, .flash_kib = 16384}},
    Model{.code = "zd21",
          .exact = {.network = kOverBus, .switch_reset = SwitchReset::kSwconfig},
          .any_case = {.release = Release::kRelease4, .flash_kib = 16384}},
    Model{.code = "zd22",
          .exact = {.network = kOverBus, .switch_reset = SwitchReset::kSwconfig, .features = {.dual_firmware = true}},
          .any_case = {.release = Release::kNandRelease4, .flash_kib = 16384, .nand_flash_kib = 131072}},
    Model{.code = "zd23",
          .exact = {.network = kOverBus, .switch_reset = SwitchReset::kSwconfig},
          .any_case = {.release = Release::kRelease4}},
    Model{.code = "zd24",
          .exact = {.network = kOverBus,
                    .switch_reset = SwitchReset::kSwconfig,
                    .wan_cable = switch_port("switch0", "1")},
          .any_case = {.release = Release::kRelease4, .flash_kib = 131072}},
};

constexpr char lower_ascii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool same_code(std::string_view listed, std::string_view model, bool any_case) noexcept {
  if (listed.size() != model.size()) return false;
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (any_case ? lower_ascii(listed[i]) != lower_ascii(model[i]) : listed[i] != model[i]) return false;
  return true;
}

// A code that differs from another only in letter case would make the any-case facts ambiguous.
constexpr bool codes_distinct_in_any_case() noexcept {
  for (std::size_t i = 0; i < std::size(kModels); ++i)
    for (std::size_t j = i + 1; j < std::size(kModels); ++j)
      if (same_code(kModels[i].code.view(), kModels[j].code.view(), true)) return false;
  return true;
}
static_assert(codes_distinct_in_any_case(), "two catalogue entries share a code");

// An ORB unit's folder goes into an address as it is.
constexpr bool orb_editions_fit() noexcept {
  for (const Model &m : kModels) {
    if ((m.any_case.release == Release::kOrbEdition) == m.any_case.orb_edition.empty()) return false;
    if (m.any_case.orb_edition.view().find_first_of("%/") != std::string_view::npos) return false;
  }
  return true;
}
static_assert(orb_editions_fit(), "each ORB edition names one folder, and only ORB editions do");

// What the library holds: each distinct set of facts once (most models share theirs with another)
// and, per model, its code and the indexes of its facts; no pointers, so nothing to relocate.
// kModels itself is read by the compiler only.
struct Listed {
  InlineText<8> code;
  unsigned char exact;
  unsigned char any_case;
  InlineText<9> unfit_phy;
};

template <class T, std::size_t N>
struct Table {
  T items[N];
};

// The distinct values of one member over kModels, with what a model without an entry gets first,
// and the index of each model's value.
template <class Facts>
struct Distinct {
  std::size_t count = 1;
  Facts values[std::size(kModels) + 1] = {};
  unsigned char index[std::size(kModels)] = {};
};

template <class Facts, Facts Model::*member>
consteval Distinct<Facts> distinct() {
  static_assert(std::size(kModels) < 256, "an index is one byte");
  Distinct<Facts> d;
  for (std::size_t i = 0; i < std::size(kModels); ++i) {
    std::size_t j = 0;
    while (j < d.count && !(d.values[j] == kModels[i].*member)) ++j;
    if (j == d.count) d.values[d.count++] = kModels[i].*member;
    d.index[i] = static_cast<unsigned char>(j);
  }
  return d;
}

template <class Facts, Facts Model::*member>
consteval auto packed() {
  constexpr Distinct<Facts> d = distinct<Facts, member>();
  Table<Facts, d.count> out{};
  for (std::size_t i = 0; i < d.count; ++i) out.items[i] = d.values[i];
  return out;
}

inline constexpr auto kExactFacts = packed<ExactFacts, &Model::exact>();
inline constexpr auto kAnyCaseFacts = packed<AnyCaseFacts, &Model::any_case>();

consteval Table<Listed, std::size(kModels)> listed() {
  constexpr Distinct<ExactFacts> exact = distinct<ExactFacts, &Model::exact>();
  constexpr Distinct<AnyCaseFacts> any_case = distinct<AnyCaseFacts, &Model::any_case>();
  Table<Listed, std::size(kModels)> out{};
  for (std::size_t i = 0; i < std::size(kModels); ++i)
    out.items[i] = {kModels[i].code, exact.index[i], any_case.index[i], kModels[i].unfit_phy};
  return out;
}

inline constexpr auto kListed = listed();

// Every model reads back the facts its entry gives, and a model without one the defaults.
constexpr bool packing_keeps_facts() noexcept {
  for (std::size_t i = 0; i < std::size(kModels); ++i) {
    const Listed &m = kListed.items[i];
    if (!(m.code == kModels[i].code) || !(m.unfit_phy == kModels[i].unfit_phy) ||
        !(kExactFacts.items[m.exact] == kModels[i].exact) || !(kAnyCaseFacts.items[m.any_case] == kModels[i].any_case))
      return false;
  }
  return kExactFacts.items[0] == ExactFacts{} && kAnyCaseFacts.items[0] == AnyCaseFacts{};
}
static_assert(packing_keeps_facts(), "the packed catalogue differs from the entries");

constexpr const Listed *find_model(const char *model, bool any_case) noexcept {
  if (model == nullptr) return nullptr;
  for (const Listed &m : kListed.items)
    if (same_code(m.code.view(), model, any_case)) return &m;
  return nullptr;
}

// The facts of `model` (NULL: no model code) compared exactly. Called, not inlined: the platform
// asks from a dozen places.
[[gnu::noinline]] constexpr const ExactFacts &exact_facts(const char *model) noexcept {
  const Listed *m = find_model(model, false);
  return kExactFacts.items[m != nullptr ? m->exact : 0];
}

// The facts of `model` compared without letter case.
[[gnu::noinline]] constexpr const AnyCaseFacts &any_case_facts(const char *model) noexcept {
  const Listed *m = find_model(model, true);
  return kAnyCaseFacts.items[m != nullptr ? m->any_case : 0];
}

// The entry with an unfit PHY whose code the model node's text contains, or nullptr.
inline const Listed *unfit_phy_model(const char *node_text) noexcept {
  for (const Listed &m : kListed.items)
    if (!m.unfit_phy.empty() && std::string_view(node_text).find(m.code.view()) != std::string_view::npos) return &m;
  return nullptr;
}

}  // namespace tq::board
