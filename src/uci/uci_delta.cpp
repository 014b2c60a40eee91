#include "uci/uci_delta.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "uci/name_index.h"

namespace tq::uci {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One argument per line with the quoting of configuration files; a quote or a trailing backslash
// carries it on to the next line. Anything after the argument but one blank spoils the line.
class DeltaLines {
 public:
  explicit DeltaLines(std::string_view text) : text_(text) {}

  // The next line's argument; false at the end of the text. `ok` is false for a spoilt line.
  bool next(std::string &arg, bool &ok) {
    if (next_ >= text_.size()) return false;
    pos_ = next_;
    // Lines pulled in by a quote or backslash also move next_, so they are not read again as lines
    // of their own, even when the argument is spoilt.
    extend();
    arg.clear();
    ok = read(arg);
    return true;
  }

 private:
  // '\0' means that the lines taken in so far are used up; quoted() answers it by asking for more,
  // read() by stopping.
  char cur() const { return pos_ < limit_ ? text_[pos_] : '\0'; }

  // Takes in the next line; false at the end of the text.
  bool extend() {
    if (next_ >= text_.size()) return false;
    const size_t nl = text_.find('\n', next_);
    next_ = limit_ = nl == std::string_view::npos ? text_.size() : nl + 1;
    return true;
  }

  // After a backslash: false when it ends the line (the next line then joins at this point).
  bool backslash() {
    ++pos_;
    const bool at_end = cur() == '\0' || cur() == '\n' ||
                        (cur() == '\r' && pos_ + 1 < limit_ && text_[pos_ + 1] == '\n' && pos_ + 2 == limit_);
    if (!at_end) return true;
    // Jumping to the limit drops the line end from the argument, whereas a plain newline inside
    // quotes is kept.
    pos_ = limit_;
    extend();
    return false;
  }

  bool quoted(std::string &arg, char quote) {
    ++pos_;
    for (;;) {
      const char c = cur();
      if (c == quote) {
        ++pos_;
        return true;
      }
      if (c == '\0') {
        if (!extend()) return false;
        continue;
      }
      if (c == '\\' && quote == '"' && !backslash()) continue;
      arg.push_back(cur());
      ++pos_;
    }
  }

  bool read(std::string &arg) {
    while (cur() != '\0' && is_space(cur())) ++pos_;
    const size_t start = pos_;
    bool skip_blank = true;
    do {
      const char c = cur();
      if (c == '\'' || c == '"') {
        if (!quoted(arg, c)) return false;
        continue;
      }
      if (c == '#') limit_ = pos_;  // a comment ends the line
      if (c == '#' || c == '\0') break;
      if (c == ';') {
        skip_blank = false;
        break;
      }
      if (c == '\\' && !backslash()) continue;
      arg.push_back(cur());
      ++pos_;
    } while (cur() != '\0' && !is_space(cur()));
    // libuci ends the argument in place: with nothing dropped from it (no quote, no backslash),
    // that end lands on the ';' and whatever follows on the line is not seen.
    if (!skip_blank && start + arg.size() == pos_) return true;
    if (cur() != '\0' && skip_blank) ++pos_;
    return cur() == '\0';
  }

  std::string_view text_;
  size_t pos_ = 0, limit_ = 0, next_ = 0;
};

// The cast lets bytes from 128 up pass, so UTF-8 values are accepted where char is signed.
bool valid_text(std::string_view value) {
  for (const char c : value)
    if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

enum class Command { kAdd, kRemove, kChange, kRename, kReorder, kListAdd, kListDel };

struct Change {
  Command cmd = Command::kChange;
  std::string section, option, value;
  bool has_option = false, has_value = false;
};

// The mark before a line; a plain change has none.
Command command_of(char mark) {
  switch (mark) {
    case '+':
      return Command::kAdd;
    case '-':
      return Command::kRemove;
    case '@':
      return Command::kRename;
    case '^':
      return Command::kReorder;
    case '|':
      return Command::kListAdd;
    case '~':
      return Command::kListDel;
    default:
      return Command::kChange;
  }
}

// For config `network`, `-network.lan.dns=1` gives kRemove, section lan, option dns, value 1. The
// value starts after the first '=' and may hold more of them, or dots. An empty argument, as from
// a blank or comment line, has no dot and is refused.
bool parse_change(std::string_view arg, std::string_view config, Change &out) {
  out.cmd = command_of(arg.empty() ? '\0' : arg[0]);
  if (out.cmd != Command::kChange) arg.remove_prefix(1);
  const size_t eq = arg.find('=');
  if (eq != std::string_view::npos) {
    out.has_value = true;
    out.value = arg.substr(eq + 1);
    arg = arg.substr(0, eq);
  }
  const size_t dot1 = arg.find('.');
  if (dot1 == std::string_view::npos || arg.substr(0, dot1) != config || !valid_package(config)) return false;
  std::string_view rest = arg.substr(dot1 + 1);
  const size_t dot2 = rest.find('.');
  out.section = rest.substr(0, dot2);
  if (dot2 != std::string_view::npos) {
    out.has_option = true;
    out.option = rest.substr(dot2 + 1);
    if (!valid_name(out.option)) return false;  // also refuses a fourth part
  }
  if (!valid_name(out.section) || (out.has_value && !valid_text(out.value))) return false;
  if (out.cmd != Command::kRemove && !out.has_value) return false;
  if (out.cmd == Command::kReorder && out.has_option) return false;
  if (out.cmd == Command::kRename && !valid_name(out.value)) return false;
  if ((out.cmd == Command::kListAdd || out.cmd == Command::kListDel) && !out.has_option) return false;
  return true;
}

// The package while changes replay onto it. Sections and options are found through indexes, so a
// delta of many thousand lines costs time in proportion to its length; a deleted one only loses
// its name (no valid name is empty) and the dead are dropped once at the end, since erasing from
// the middle of a vector on every line would move the rest each time.
class Replay {
  // A few options are found faster by looking at each; a long section gets an index.
  static constexpr size_t kFewOptions = 16;

  struct OptionIndex {
    bool built = false;
    NameIndex names;
  };

  auto section_name() const {
    return [this](size_t i) { return compared(p_.sections[i].name); };
  }
  static auto option_name(const Section &s) {
    return [&s](size_t i) { return compared(s.options[i].name); };
  }
  size_t position(const Section &s) const { return static_cast<size_t>(&s - p_.sections.data()); }
  static size_t place_of(const Section &s, const Option &o) { return static_cast<size_t>(&o - s.options.data()); }

 public:
  explicit Replay(Package &p) : p_(p) { index_all(); }

  Section *section(std::string_view name) {
    const size_t at = sections_.find(name, section_name());
    return at == NameIndex::kNone ? nullptr : &p_.sections[at];
  }

  Option *option(Section &s, std::string_view name) {
    OptionIndex &index = options_[position(s)];
    if (!index.built) {
      for (Option &o : s.options)
        if (compared(o.name) == name) return &o;
      return nullptr;
    }
    const size_t at = index.names.find(name, option_name(s));
    return at == NameIndex::kNone ? nullptr : &s.options[at];
  }

  Section &add_section(Section section) {
    const size_t at = p_.sections.size();
    p_.sections.push_back(std::move(section));
    options_.emplace_back();
    sections_.add(at, p_.sections[at].name, section_name());
    return p_.sections[at];
  }

  Option &add_option(Section &s, Option option) {
    const size_t at = s.options.size();
    s.options.push_back(std::move(option));
    OptionIndex &index = options_[position(s)];
    if (!index.built && at >= kFewOptions) {
      index.built = true;
      for (size_t i = 0; i < at; ++i) index.names.add(i, s.options[i].name, option_name(s));
    }
    if (index.built) index.names.add(at, s.options[at].name, option_name(s));
    return s.options[at];
  }

  void remove(Section &s) {
    sections_.remove(position(s), s.name);
    s.name.clear();
    dead_ = true;
  }
  void remove(Section &s, Option &o) {
    OptionIndex &index = options_[position(s)];
    if (index.built) index.names.remove(place_of(s, o), o.name);
    o.name.clear();
    dead_ = true;
  }

  void rename(Section &s, std::string_view name) {
    sections_.remove(position(s), s.name);
    s.name = name;
    sections_.add(position(s), s.name, section_name());
  }
  void rename(Section &s, Option &o, std::string_view name) {
    OptionIndex &index = options_[position(s)];
    if (index.built) index.names.remove(place_of(s, o), o.name);
    o.name = name;
    if (index.built) index.names.add(place_of(s, o), o.name, option_name(s));
  }

  // Moves a section to position `wanted` among the live ones; positions change, so the indexes
  // are made anew.
  void move(Section &s, size_t wanted) {
    Section moved = std::move(s);
    s.name.clear();
    dead_ = true;
    drop_dead();
    const size_t at = std::min(wanted, p_.sections.size());
    p_.sections.insert(p_.sections.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
    index_all();
  }

  void finish() { drop_dead(); }

 private:
  void index_all() {
    sections_ = NameIndex();
    options_.assign(p_.sections.size(), OptionIndex());
    for (size_t i = 0; i < p_.sections.size(); ++i) sections_.add(i, p_.sections[i].name, section_name());
  }

  void drop_dead() {
    if (!dead_) return;
    dead_ = false;
    std::erase_if(p_.sections, [](const Section &s) { return s.name.empty(); });
    for (Section &s : p_.sections) std::erase_if(s.options, [](const Option &o) { return o.name.empty(); });
  }

  Package &p_;
  NameIndex sections_;
  std::vector<OptionIndex> options_;  // per section, once it has many options
  bool dead_ = false;
};

void set(Replay &r, const Change &c, Section *s, Option *o) {
  if (c.has_option && s == nullptr) return;
  if (!c.has_option && !c.value.empty() && !valid_type(c.value)) return;
  if (c.value.empty()) {  // deletes what exists, and nothing else
    if (c.has_option && o != nullptr) r.remove(*s, *o);
    if (!c.has_option && s != nullptr) r.remove(*s);
    return;
  }
  if (c.has_option) {
    if (o == nullptr) {
      r.add_option(*s, Option{c.option, false, {c.value}});
    } else {
      o->is_list = false;
      o->values.assign(1, c.value);
    }
  } else if (s == nullptr) {
    r.add_section(Section{c.value, c.section, false, {}});
  } else if (s->type != c.value) {
    if (s->type.size() != c.value.size()) s->anonymous = false;  // libuci makes a new, named section
    s->type = c.value;
  }
}

void apply(Replay &r, const Change &c) {
  Section *s = r.section(c.section);
  Option *o = s != nullptr && c.has_option ? r.option(*s, c.option) : nullptr;
  const bool complete = s != nullptr && (!c.has_option || o != nullptr);
  switch (c.cmd) {
    case Command::kAdd:
    case Command::kChange:
      set(r, c, s, o);
      if (c.cmd == Command::kAdd && !c.has_option && (s = r.section(c.section)) != nullptr) s->anonymous = true;
      break;
    case Command::kRemove:
      if (!complete) break;
      if (o != nullptr && o->is_list && !c.value.empty()) {
        int index = 0;
        if (std::sscanf(c.value.c_str(), "%d", &index) == 1 && index >= 0 &&
            static_cast<size_t>(index) < o->values.size())
          o->values.erase(o->values.begin() + index);
      } else if (o != nullptr) {
        r.remove(*s, *o);
      } else {
        r.remove(*s);
      }
      break;
    case Command::kRename:
      if (!complete) break;
      if (o != nullptr) {
        r.rename(*s, *o, c.value);
      } else {
        r.rename(*s, c.value);
        s->anonymous = false;
      }
      break;
    case Command::kReorder: {
      if (s == nullptr) break;
      const int wanted = static_cast<int>(std::strtoul(c.value.c_str(), nullptr, 10));
      r.move(*s, wanted <= 0 ? 0 : static_cast<size_t>(wanted));
      break;
    }
    case Command::kListAdd:
      if (s == nullptr) break;
      if (o == nullptr) o = &r.add_option(*s, Option{c.option, true, {}});
      o->is_list = true;
      o->values.push_back(c.value);
      break;
    case Command::kListDel:
      if (o == nullptr || !o->is_list) break;
      std::erase(o->values, c.value);
      break;
  }
}

}  // namespace

void apply_delta(std::string_view config, std::string_view text, Package &package) {
  DeltaLines lines(text);
  Replay replay(package);
  std::string arg;
  bool ok = false;
  while (lines.next(arg, ok)) {
    Change change;
    if (ok && parse_change(arg, config, change)) apply(replay, change);
  }
  replay.finish();
}

}  // namespace tq::uci
