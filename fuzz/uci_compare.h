// Equality of parsed configurations, and a readable dump of one for failure messages.
#pragma once

#include <string>

#include "uci/uci_text.h"

namespace uci_fuzz {

inline bool same_option(const tq::uci::Option &a, const tq::uci::Option &b) {
  // A list holding one value differs from a plain option with that same value, and the order of
  // the values counts.
  return a.name == b.name && a.is_list == b.is_list && a.values == b.values;
}

inline bool same_section(const tq::uci::Section &a, const tq::uci::Section &b) {
  if (a.type != b.type || a.name != b.name || a.anonymous != b.anonymous || a.options.size() != b.options.size())
    return false;
  // The sizes are equal here, so i is valid in both; options are compared by position, so the same
  // options in another order count as a difference.
  for (size_t i = 0; i < a.options.size(); ++i)
    if (!same_option(a.options[i], b.options[i])) return false;
  return true;
}

inline bool same_package(const tq::uci::Package &a, const tq::uci::Package &b) {
  if (a.sections.size() != b.sections.size()) return false;
  for (size_t i = 0; i < a.sections.size(); ++i)
    if (!same_section(a.sections[i], b.sections[i])) return false;
  return true;
}

inline std::string dump(const tq::uci::Package &p) {
  std::string out;
  for (const auto &s : p.sections) {
    out += "[" + s.type + "] " + s.name + (s.anonymous ? " (anonymous)\n" : "\n");
    for (const auto &o : s.options) {
      out += o.is_list ? "  list " : "  option ";
      out += o.name;
      // The brackets show where a value begins and ends: an empty value prints as <>, and values 1
      // and 2 as <1> <2>.
      for (const auto &v : o.values) out += " <" + v + ">";
      out += "\n";
    }
  }
  return out;
}

}  // namespace uci_fuzz
