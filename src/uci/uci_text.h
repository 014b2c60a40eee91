// UCI configuration text: the parser behind our configuration-store client, and the model that
// the network-configuration writer rewrites. Parsing is strict, as the firmware's libuci is: any
// error loads nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sys/sys_path.h"

namespace tq::uci {

struct Option {
  std::string name;
  bool is_list = false;
  std::vector<std::string> values;  // one value for a plain option

  // The value as the store client reads it: a list's values joined by one blank.
  std::string joined() const;
};

struct Section {
  std::string type;
  std::string name;  // generated "cfgXXXXXX" for an anonymous section
  bool anonymous = false;
  std::vector<Option> options;  // in file order

  const Option *find(std::string_view option) const noexcept;
  Option *find(std::string_view option) noexcept {
    return const_cast<Option *>(static_cast<const Section *>(this)->find(option));
  }
  // Removes an option found in this section.
  void erase(const Option *option) { options.erase(options.begin() + (option - options.data())); }
};

struct Package {
  std::vector<Section> sections;  // in file order

  // A section by name or by "@type[n]" (n counts sections of that type, negative from the end).
  const Section *find(std::string_view ref) const noexcept;
  // A section by its name alone.
  const Section *named(std::string_view name) const noexcept;
  Section *named(std::string_view name) noexcept {
    return const_cast<Section *>(static_cast<const Package *>(this)->named(name));
  }
};

// Parses configuration text; false on any parse error, and `out` is then empty.
bool parse(std::string_view text, Package &out);
// Names the reader (parse() and the replay of pending changes) compared on this thread so far: the
// cost of finding sections and options, which must grow with the text alone, however many
// sections came before.
size_t name_comparisons() noexcept;
// A name read to compare it with another, counted.
std::string_view compared(std::string_view name) noexcept;
// Counts `n` comparisons made by a walk.
void count_name_comparisons(size_t n) noexcept;

// The file configuration `config` lives in, found as libuci finds it: <root>/var/run/uci/<config>
// when anything stands at that path (links followed), else <root>/etc/config/<config>. An override
// that is no regular file is not passed over: the configuration is then unreadable, as for libuci.
// Empty for a name that is no configuration name.
SysPath config_path(const char *config) noexcept;

// Loads the file config_path() names; false when it is missing, unreadable or does not parse.
bool load(const char *config, Package &out);

// The name libuci gives an anonymous section: position (1-based, among all sections) and a hash of
// its type, "cfg" + 2 (3 past 255 sections) + 4 hex digits.
std::string anonymous_name(size_t position, std::string_view type);

// A section name or option name libuci accepts: letters, digits, '_'.
bool valid_name(std::string_view name) noexcept;
// A configuration (package) name: letters, digits, '_', '-'.
bool valid_package(std::string_view name) noexcept;
// A section type: any printable ASCII but the blank.
bool valid_type(std::string_view type) noexcept;

}  // namespace tq::uci
