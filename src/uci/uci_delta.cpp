#include "uci/uci_delta.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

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
    extend();
    arg.clear();
    ok = read(arg);
    return true;
  }

 private:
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

void erase_section(Package &p, const Section *s) { p.sections.erase(p.sections.begin() + (s - p.sections.data())); }

void set(Package &p, const Change &c, Section *s, Option *o) {
  if (c.has_option && s == nullptr) return;
  if (!c.has_option && !c.value.empty() && !valid_type(c.value)) return;
  if (c.value.empty()) {  // deletes what exists, and nothing else
    if (c.has_option && o != nullptr) s->erase(o);
    if (!c.has_option && s != nullptr) erase_section(p, s);
    return;
  }
  if (c.has_option) {
    if (o == nullptr) {
      s->options.push_back(Option{c.option, false, {c.value}});
    } else {
      o->is_list = false;
      o->values.assign(1, c.value);
    }
  } else if (s == nullptr) {
    p.sections.push_back(Section{c.value, c.section, false, {}});
  } else if (s->type != c.value) {
    if (s->type.size() != c.value.size()) s->anonymous = false;  // libuci makes a new, named section
    s->type = c.value;
  }
}

void apply(Package &p, const Change &c) {
  Section *s = p.named(c.section);
  Option *o = s != nullptr && c.has_option ? s->find(c.option) : nullptr;
  const bool complete = s != nullptr && (!c.has_option || o != nullptr);
  switch (c.cmd) {
    case Command::kAdd:
    case Command::kChange:
      set(p, c, s, o);
      if (c.cmd == Command::kAdd && !c.has_option && (s = p.named(c.section)) != nullptr) s->anonymous = true;
      break;
    case Command::kRemove:
      if (!complete) break;
      if (o != nullptr && o->is_list && !c.value.empty()) {
        int index = 0;
        if (std::sscanf(c.value.c_str(), "%d", &index) == 1 && index >= 0 &&
            static_cast<size_t>(index) < o->values.size())
          o->values.erase(o->values.begin() + index);
      } else if (o != nullptr) {
        s->erase(o);
      } else {
        erase_section(p, s);
      }
      break;
    case Command::kRename:
      if (!complete) break;
      if (o != nullptr) {
        o->name = c.value;
      } else {
        s->name = c.value;
        s->anonymous = false;
      }
      break;
    case Command::kReorder: {
      if (s == nullptr) break;
      const int wanted = static_cast<int>(std::strtoul(c.value.c_str(), nullptr, 10));
      Section moved = std::move(*s);
      erase_section(p, s);
      const size_t at = wanted <= 0 ? 0 : std::min(static_cast<size_t>(wanted), p.sections.size());
      p.sections.insert(p.sections.begin() + at, std::move(moved));
      break;
    }
    case Command::kListAdd:
      if (s == nullptr) break;
      if (o == nullptr) {
        s->options.push_back(Option{c.option, true, {}});
        o = &s->options.back();
      }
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
  std::string arg;
  bool ok = false;
  while (lines.next(arg, ok)) {
    Change change;
    if (ok && parse_change(arg, config, change)) apply(package, change);
  }
}

}  // namespace tq::uci
