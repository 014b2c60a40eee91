#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/catalogue.h"
#include "device/decimal.h"
#include "device/device_name.h"
#include "device/hardware.h"
#include "device/shell_lines.h"
#include "exec/tool_output.h"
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
  HeapText answer(tq::exec::tool_line(command));
  if (!answer || !tq::is_plain_device_name(answer.get())) return nullptr;
  return answer;
}

// The format must hold exactly one %s, which takes the mapped path. An entry such as mtd2:
// 00010000 00010000 "Factory" is lowercased, matches factory and is cut at the colon, giving mtd2.
HeapText partition_in_mtd(const char *format) {
  const tq::SysPath mtd("/proc/mtd");
  if (!tq::sys_file_usable(mtd)) return nullptr;  // cat would block on a FIFO, or read a device
  Command command = {};
  std::snprintf(command, sizeof command, format, mtd.c_str());
  return partition_named_by(command);
}

void read_phy_id(const char *reg2_command, const char *reg3_command, char (&id)[16]) {
  char reg2[16] = {};
  char reg3[16] = {};
  tq::exec::tool_line(reg2_command, reg2, sizeof reg2);
  tq::exec::tool_line(reg3_command, reg3, sizeof reg3);
  const std::size_t n2 = std::strlen(reg2);
  const std::size_t n3 = std::min(std::strlen(reg3), sizeof id - 1 - n2);
  std::memcpy(id, reg2, n2);
  std::memcpy(id + n2, reg3, n3);
  id[n2 + n3] = '\0';
}

}  // namespace

extern "C" char *get_device_art_position(void) noexcept {
  const tq::board::ArtSearch search = tq::board::exact_facts(tq_get_model()).art;
  if (HeapText p = partition_in_mtd(tq::shell_lines::kMtdArt)) return p.release();
  if (search == tq::board::ArtSearch::kAlsoSetting0) {
    if (HeapText p = partition_in_mtd(tq::shell_lines::kMtdSetting0)) return p.release();
  }
  const char *blkid = search == tq::board::ArtSearch::kFactoryLabelOnly ? tq::shell_lines::kBlkidFactory
                                                                        : tq::shell_lines::kBlkidArtOrFactory;
  if (HeapText p = partition_named_by(blkid)) return p.release();
  if (HeapText p = partition_named_by(tq::shell_lines::kUbiFactory)) return p.release();
  return nullptr;
}

extern "C" char *get_device_unique_password(void) noexcept {
  const HeapText partition(get_device_art_position());
  if (!partition) return nullptr;
  const char *skip = tq::board::exact_facts(tq_get_model()).password_skip.c_str();
  if (*skip == '\0') return nullptr;
  const tq::SysPath device = tq::SysPath::format("/dev/%s", partition.get());
  if (!device.ok()) return nullptr;
  Command command = {};
  std::snprintf(command, sizeof command, tq::shell_lines::kPasswordBytes, device.c_str(), skip);
  HeapText password(tq::exec::tool_line(command));
  if (!password || password.get()[0] == '\0') return nullptr;
  return password.release();
}

extern "C" int get_device_silkprint_name(char *buf, int size) noexcept {
  if (buf == nullptr || size < 1) return -1;
  const char *label = tq::board::exact_facts(tq_get_model()).silkprint.c_str();
  if (*label == '\0') return -1;
  std::snprintf(buf, static_cast<std::size_t>(size), "%s", label);
  return 0;
}

extern "C" int reduce_version_upgrade_check(const char *major, const char *minor) noexcept {
  // The node itself, not the model override: the check concerns the board as built.
  const tq::SysPath model_node = tq::hw_node_path(tq::hw_key("model"));
  if (!tq::sys_file_usable(model_node)) return 0;
  Command command = {};
  std::snprintf(command, sizeof command, "cat %s", model_node.c_str());
  char model[16] = {};
  tq::exec::tool_line(command, model, sizeof model);
  const tq::board::Listed *unfit = tq::board::unfit_phy_model(model);
  if (unfit == nullptr) return 0;

  char phy[16] = {};
  if (access(tq::SysPath("/usr/sbin/mii_mgr"), F_OK) == 0)
    read_phy_id(tq::shell_lines::kMiiMgrReg2, tq::shell_lines::kMiiMgrReg3, phy);
  else if (access(tq::SysPath("/usr/bin/mdio"), F_OK) == 0)
    read_phy_id(tq::shell_lines::kMdioReg2, tq::shell_lines::kMdioReg3, phy);
  if (std::strstr(phy, unfit->unfit_phy.c_str()) == nullptr) return 0;

  if (major == nullptr || minor == nullptr) return 0;
  // Versions below 4.6 cannot drive this PHY.
  const int first = tq::decimal_value(major);
  const int second = tq::decimal_value(minor);
  if (second > 5) return first <= 3 ? 1 : 0;
  return first <= 4 ? 1 : 0;
}
