/*
 * Finds sections and options in a parsed package, checks names, generates names for anonymous
 * sections and loads a configuration from disk. load() asks config_path() for the file, reads its
 * text and hands that to parse(). The find functions return pointers into the package's own
 * vectors, so adding or erasing elements there can leave them dangling. The comparison counter is
 * the only state kept between calls.
 */
#include "uci/uci_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "sys/handles.h"
#include "sys/name_chars.h"
#include "sys/sys_file.h"
#include "sys/sys_path.h"

namespace tq::uci {

std::string Option::joined() const {
  std::string value;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) value.push_back(' ');
    value += values[i];
  }
  return value;
}

namespace {

// Per thread, so parses running side by side neither mix their counts nor need a lock. Nothing
// here resets it: the cost of one parse is the difference of two readings.
thread_local size_t comparisons = 0;

}  // namespace

size_t name_comparisons() noexcept { return comparisons; }

std::string_view compared(std::string_view name) noexcept {
  ++comparisons;
  return name;
}

void count_name_comparisons(size_t n) noexcept { comparisons += n; }

namespace {

// Options and sections alike: the first of that name, as libuci finds it.
template <class Named>
const Named *first_named(const std::vector<Named> &items, std::string_view name) noexcept {
  // This walk counts nothing itself; the parser's find_option() adds its comparisons afterwards.
  for (const Named &item : items)
    if (item.name == name) return &item;
  return nullptr;
}

}  // namespace

const Option *Section::find(std::string_view option) const noexcept { return first_named(options, option); }

// Allocates nothing: a lookup must not fail for want of memory (it is noexcept).
const Section *Package::find(std::string_view ref) const noexcept {
  if (ref.size() > 3 && ref.front() == '@' && ref.back() == ']') {
    const size_t open = ref.find('[');
    if (open == std::string_view::npos || open < 2) return nullptr;
    const std::string_view type = ref.substr(1, open - 1);
    const std::string_view index_text = ref.substr(open + 1, ref.size() - open - 2);
    long index = 0;
    const char *first = index_text.data(), *last = first + index_text.size();
    // strtol's reading: leading white space, an optional sign, then digits to the end.
    while (first != last && (*first == ' ' || (*first >= '\t' && *first <= '\r'))) ++first;
    const char *digits = first != last && (*first == '+' || *first == '-') ? first + 1 : first;
    // from_chars accepts a minus itself, so without this test "@t[--1]" would be read as -1 and
    // then negated to 1.
    if (digits == last || *digits == '+' || *digits == '-') return nullptr;
    const auto [end, error] = std::from_chars(digits, last, index);
    if (error != std::errc() || end != last) return nullptr;
    if (*first == '-') index = -index;
    long count = 0;
    for (const auto &s : sections) count += s.type == type ? 1 : 0;
    // With three sections of the type, -1 gives 2, the last one, while -4 gives -1, which the
    // range check refuses.
    const long at = index < 0 ? count + index : index;
    if (at < 0 || at >= count) return nullptr;
    long seen = 0;
    for (const auto &s : sections)
      if (s.type == type && seen++ == at) return &s;
    return nullptr;
  }
  return named(ref);
}

const Section *Package::named(std::string_view name) const noexcept { return first_named(sections, name); }

bool valid_name(std::string_view name) noexcept { return is_name_of(name, "_"); }

bool valid_package(std::string_view name) noexcept { return is_name_of(name, "_-"); }

bool valid_type(std::string_view type) noexcept {
  return !type.empty() && std::all_of(type.begin(), type.end(), [](char c) {
    return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 127;
  });
}

std::string anonymous_name(size_t position, std::string_view type) {
  // For position 1 and type "a", 5381 * 33 + 97 is 177670, or 0x2b606, whose low 16 bits make the
  // name "cfg01b606".
  unsigned hash = 5381;
  for (char c : type) hash = ((hash << 5) + hash + static_cast<unsigned char>(c)) & 0x7fffffffU;
  char name[32];
  std::snprintf(name, sizeof name, "cfg%02zx%04x", position, hash & 0xffffU);
  return name;
}

SysPath config_path(const char *config) noexcept {
  if (config == nullptr || !valid_name(config)) return SysPath(nullptr);
  const SysPath override_path = SysPath::format("/var/run/uci/%s", config);
  struct stat st;
  // Any failure of stat, a dangling link included, falls back to /etc/config.
  if (override_path.ok() && stat(override_path, &st) == 0) return override_path;
  return SysPath::format("/etc/config/%s", config);
}

bool load(const char *config, Package &out) {
  out.sections.clear();
  const SysPath path = config_path(config);
  if (!path.ok()) return false;
  std::string text;
  if (!read_sys_text(path, text)) return false;
  return parse(text, out);
}

}  // namespace tq::uci
