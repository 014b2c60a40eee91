#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "device/decimal.h"
#include "device/device_name.h"
#include "device/model_table.h"
#include "device/shell_lines.h"
#include "sys/handles.h"
#include "sys/sys_file.h"
#include "sys/sys_path.h"

namespace {

using HeapText = tq::UniqueMalloc<char>;

// A mapped path and the fixed text around it.
using Command = char[256 + sizeof(tq::SysPath)];

// The first line of the command's output when it names a partition. The name goes into a dd
// command line later, so anything but a plain device name counts as not found.
HeapText partition_named_by(const char *command) {
  HeapText answer(getShellCommandReturnDynamicLine(command));
  if (!answer || !tq::is_plain_device_name(answer.get())) return nullptr;
  return answer;
}

HeapText partition_in_mtd(const char *format) {
  const tq::SysPath mtd("/proc/mtd");
  if (!tq::sys_file_usable(mtd)) return nullptr;  // cat would block on a FIFO, or read a device
  Command command = {};
  std::snprintf(command, sizeof command, format, mtd.c_str());
  return partition_named_by(command);
}

bool is_model(const char *model, std::string_view code) { return model != nullptr && code == model; }

struct PasswordOffset {
  std::string_view model;
  const char *skip;  // dd's skip operand, as the firmware writes it
};

constexpr std::array<PasswordOffset, 21> kPasswordOffsets = {{
    {"qr11", "64"},          {"pk84", "64"},          {"dn34", "64"},          {"dn38", "64"},
    {"dn33", "64"},          {"pk90", "64"},          {"kj43", "64"},          {"vy53", "64"},
    {"vy57", "64"},          {"vy56", "64"},          {"jq61", "64"},          {"hw31", "$((0x100))"},
    {"hw32", "$((0x100))"},  {"vy54", "$((0x100))"},  {"fu25", "$((0x450))"},  {"pk88", "$((0x4040))"},
    {"pk89", "$((0x4040))"}, {"vy51", "$((0x4040))"}, {"vy52", "$((0x4040))"}, {"ty13", "$((0x4040))"},
    {"wz71", "$((0x4040))"},
}};

struct SilkprintName {
  std::string_view model;
  const char *label;
};

constexpr std::array<SilkprintName, 2> kSilkprintNames = {{{"kj43", "LAN1"}, {"pk90", "WAN/LAN1"}}};

// The Ethernet PHY of the pk82 revision that older firmware cannot drive: identifier registers 2, 3.
constexpr const char *kOldFirmwareUnfitPhy = "03a2a411";

void read_phy_id(const char *reg2_command, const char *reg3_command, char (&id)[16]) {
  char reg2[16] = {};
  char reg3[16] = {};
  getShellCommandReturnLine(reg2_command, reg2, sizeof reg2);
  getShellCommandReturnLine(reg3_command, reg3, sizeof reg3);
  const std::size_t n2 = std::strlen(reg2);
  const std::size_t n3 = std::min(std::strlen(reg3), sizeof id - 1 - n2);
  std::memcpy(id, reg2, n2);
  std::memcpy(id + n2, reg3, n3);
  id[n2 + n3] = '\0';
}

}  // namespace

extern "C" char *get_device_art_position(void) noexcept {
  const char *model = tq_get_model();
  if (HeapText p = partition_in_mtd(tq::shell_lines::kMtdArt)) return p.release();
  if (is_model(model, "ty13")) {
    if (HeapText p = partition_in_mtd(tq::shell_lines::kMtdSetting0)) return p.release();
  }
  const char *blkid = is_model(model, "jq61") ? tq::shell_lines::kBlkidFactory : tq::shell_lines::kBlkidArtOrFactory;
  if (HeapText p = partition_named_by(blkid)) return p.release();
  if (HeapText p = partition_named_by(tq::shell_lines::kUbiFactory)) return p.release();
  return nullptr;
}

extern "C" char *get_device_unique_password(void) noexcept {
  const HeapText partition(get_device_art_position());
  if (!partition) return nullptr;
  const PasswordOffset *row = tq::find_model_row(kPasswordOffsets, tq_get_model());
  if (row == nullptr) return nullptr;
  const tq::SysPath device = tq::SysPath::format("/dev/%s", partition.get());
  if (!device.ok()) return nullptr;
  Command command = {};
  std::snprintf(command, sizeof command, tq::shell_lines::kPasswordBytes, device.c_str(), row->skip);
  HeapText password(getShellCommandReturnDynamicLine(command));
  if (!password || password.get()[0] == '\0') return nullptr;
  return password.release();
}

extern "C" int get_device_silkprint_name(char *buf, int size) noexcept {
  if (buf == nullptr || size < 1) return -1;
  const SilkprintName *row = tq::find_model_row(kSilkprintNames, tq_get_model());
  if (row == nullptr) return -1;
  std::snprintf(buf, static_cast<std::size_t>(size), "%s", row->label);
  return 0;
}

extern "C" int reduce_version_upgrade_check(const char *major, const char *minor) noexcept {
  // The node itself, not the model override: the check concerns the board as built.
  const tq::SysPath model_node("/proc/tq-hw-info/model");
  if (!tq::sys_file_usable(model_node)) return 0;
  Command command = {};
  std::snprintf(command, sizeof command, "cat %s", model_node.c_str());
  char model[16] = {};
  getShellCommandReturnLine(command, model, sizeof model);
  if (std::strstr(model, "pk82") == nullptr) return 0;

  char phy[16] = {};
  if (access(tq::SysPath("/usr/sbin/mii_mgr"), F_OK) == 0)
    read_phy_id(tq::shell_lines::kMiiMgrReg2, tq::shell_lines::kMiiMgrReg3, phy);
  else if (access(tq::SysPath("/usr/bin/mdio"), F_OK) == 0)
    read_phy_id(tq::shell_lines::kMdioReg2, tq::shell_lines::kMdioReg3, phy);
  if (std::strstr(phy, kOldFirmwareUnfitPhy) == nullptr) return 0;

  if (major == nullptr || minor == nullptr) return 0;
  // Versions below 4.6 cannot drive this PHY.
  const int first = tq::decimal_value(major);
  const int second = tq::decimal_value(minor);
  if (second > 5) return first <= 3 ? 1 : 0;
  return first <= 4 ? 1 : 0;
}
