// Positions of named things kept elsewhere, found by name in constant time: open addressing over
// positions, the names read through a callback, so the index owns no strings.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace tq {

class NameIndex {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  template <class NameOf>
  size_t find(std::string_view name, const NameOf &name_of) const {
    if (slots_.empty()) return kNone;
    for (size_t i = slot(name);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == kNone || name_of(slots_[i]) == name) return slots_[i];
    }
  }

  // Adds `position` under `name`, unless the name is there already (the first one stays found).
  template <class NameOf>
  void add(size_t position, std::string_view name, const NameOf &name_of) {
    if (2 * (count_ + 1) > slots_.size()) {
      std::vector<size_t> old(slots_.empty() ? 16 : 2 * slots_.size(), kNone);
      old.swap(slots_);
      for (const size_t p : old)
        if (p != kNone) place(p, name_of(p));
    }
    if (find(name, name_of) == kNone) {
      place(position, name);
      ++count_;
    }
  }

 private:
  size_t slot(std::string_view name) const { return std::hash<std::string_view>{}(name) & (slots_.size() - 1); }
  void place(size_t position, std::string_view name) {
    size_t i = slot(name);
    while (slots_[i] != kNone) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = position;
  }

  std::vector<size_t> slots_;  // a power of two long, at most half full
  size_t count_ = 0;
};

}  // namespace tq
