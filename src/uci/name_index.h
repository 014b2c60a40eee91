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
    for (size_t i = slot(name);; i = next(i)) {
      if (slots_[i] == kNone) return kNone;
      if (slots_[i] != kRemoved && name_of(slots_[i]) == name) return slots_[i];
    }
  }

  // Adds `position` under `name`, unless the name is there already (the first one stays found).
  template <class NameOf>
  void add(size_t position, std::string_view name, const NameOf &name_of) {
    if (2 * (used_ + 1) > slots_.size()) {
      std::vector<size_t> old(slots_.empty() ? 16 : 2 * slots_.size(), kNone);
      old.swap(slots_);
      used_ = 0;
      for (const size_t p : old) {
        if (p == kNone || p == kRemoved) continue;
        place(p, name_of(p));
      }
    }
    if (find(name, name_of) == kNone) place(position, name);
  }

  // Takes `position` out from under `name`, the name it was added with: before that name changes
  // or the thing goes. Its slot stays a marker that lookups pass over, until the table grows.
  void remove(size_t position, std::string_view name) {
    if (slots_.empty()) return;
    for (size_t i = slot(name); slots_[i] != kNone; i = next(i)) {
      if (slots_[i] == position) {
        slots_[i] = kRemoved;
        return;
      }
    }
  }

 private:
  static constexpr size_t kRemoved = kNone - 1;

  size_t slot(std::string_view name) const { return std::hash<std::string_view>{}(name) & (slots_.size() - 1); }
  size_t next(size_t i) const { return (i + 1) & (slots_.size() - 1); }
  void place(size_t position, std::string_view name) {
    size_t i = slot(name);
    while (slots_[i] != kNone) i = next(i);
    slots_[i] = position;
    ++used_;
  }

  std::vector<size_t> slots_;  // a power of two long, at most half of it used (removed ones too)
  size_t used_ = 0;
};

}  // namespace tq
