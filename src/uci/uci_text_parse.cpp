// The statement parser. It follows libuci's reader rule for rule, quirks included, because the
// firmware's other programs read the same files through libuci: a file both read differently
// would make this library and the router disagree about the board. libuci reads a file one line
// at a time into a buffer that quotes and line-end backslashes extend, and several statements may
// share a line, separated by ';'.
#include <string>
#include <string_view>
#include <vector>

#include "uci/name_index.h"
#include "uci/uci_text.h"

namespace tq::uci {

namespace {

// C-locale isspace, as libuci uses it between words (the keyword itself ends at ' ' or TAB only).
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct ParseError {};

class Parser {
 public:
  Parser(std::string_view text, Package &out) : text_(text), out_(out) {}

  void run() {
    while (next_ < text_.size()) {
      line_.clear();
      pos_ = 0;
      fetch_line(0);
      statements();
    }
  }

 private:
  auto section_name() const {
    return [this](size_t i) { return compared(out_.sections[i].name); };
  }
  static auto option_name(const Section &s) {
    return [&s](size_t i) { return compared(s.options[i].name); };
  }

  // A few options are found faster by looking at each; a long section gets an index.
  static constexpr size_t kFewOptions = 16;

  size_t find_option(const Section &s, std::string_view name) const {
    if (s.options.size() > kFewOptions) {
      return option_indexes_[current_].find(name, option_name(s));
    }
    const Option *o = s.find(name);
    const size_t at = o == nullptr ? NameIndex::kNone : static_cast<size_t>(o - s.options.data());
    count_name_comparisons(o == nullptr ? s.options.size() : at + 1);
    return at;
  }

  // The line buffer ends at its size or at the first '\0' written into it.
  char at(size_t i) const { return i < line_.size() ? line_[i] : '\0'; }
  char cur() const { return at(pos_); }
  void cut(size_t i) {
    if (i < line_.size()) line_[i] = '\0';
  }

  // Replaces the buffer from `from` on with the next line of the text (with its '\n').
  void fetch_line(size_t from) {
    line_.resize(from);
    if (next_ >= text_.size()) return;
    size_t end = text_.find('\n', next_);
    end = end == std::string_view::npos ? text_.size() : end + 1;
    line_.append(text_.substr(next_, end - next_));
    next_ = end;
  }

  // Appends the characters from the current one on that `plain` accepts.
  template <class Plain>
  void take(std::string &w, const Plain &plain) {
    const size_t start = pos_;
    while (pos_ < line_.size() && plain(line_[pos_])) ++pos_;
    w.append(line_, start, pos_ - start);
  }

  void skip_space() {
    while (cur() != '\0' && is_space(cur())) ++pos_;
  }

  // After a backslash: true when the next character is taken literally; false when the backslash
  // ended the line, which then continues with the next one.
  bool backslash() {
    ++pos_;
    const char c = cur();
    if (c == '\0' || c == '\n' || (c == '\r' && at(pos_ + 1) == '\n' && at(pos_ + 2) == '\0')) {
      fetch_line(pos_);
      return false;
    }
    return true;
  }

  // Quoted text; a quote left open at the line end takes in the next line, newline included.
  void quoted(std::string &word, char quote) {
    ++pos_;
    for (;;) {
      const char c = cur();
      if (c == quote) {
        ++pos_;
        return;
      }
      if (c == '\0') {
        fetch_line(pos_);
        if (cur() == '\0') throw ParseError{};
        continue;
      }
      if (c == '\\' && quote == '"' && !backslash()) continue;
      word.push_back(cur());
      ++pos_;
      take(word, [quote](char d) { return d != '\0' && d != quote && (d != '\\' || quote != '"'); });
    }
  }

  // One word: bare, quoted and escaped pieces joined; it ends at a blank, '#' (the rest of the
  // line is a comment) or ';'.
  std::string word() {
    const size_t start = pos_;
    std::string w;
    bool at_semicolon = false;
    do {
      const char c = cur();
      if (c == '\'' || c == '"') {
        quoted(w, c);
        continue;
      }
      if (c == '#') cut(pos_);
      if (c == '#' || c == '\0') break;
      if (c == ';') {
        at_semicolon = true;
        break;
      }
      if (c == '\\' && !backslash()) continue;
      w.push_back(cur());
      ++pos_;
      take(w, [](char d) {
        return d != '\0' && !is_space(d) && std::string_view("'\"#;\\").find(d) == std::string_view::npos;
      });
    } while (cur() != '\0' && !is_space(cur()));
    if (cur() != '\0' && !at_semicolon) ++pos_;
    // libuci ends the word in place; when nothing was dropped from it, that end lands on the ';'
    // and the rest of the line is lost (`option a b;option c d` sets only a).
    if (start + w.size() == pos_) cut(pos_);
    return w;
  }

  std::string argument(bool required) {
    skip_space();
    std::string w;
    if (cur() == ';') {
      cut(pos_);
      ++pos_;
    } else {
      w = word();
    }
    if (w.empty() && required) throw ParseError{};
    return w;
  }

  void end_of_statement() {
    skip_space();
    if (!argument(false).empty()) throw ParseError{};
  }

  void statements() {
    skip_space();
    for (;;) {
      while (cur() == ' ' || cur() == '\t') ++pos_;
      if (cur() == '\0') return;
      const size_t start = pos_;
      while (cur() != '\0' && cur() != ' ' && cur() != '\t') ++pos_;
      const std::string_view keyword(line_.data() + start, pos_ - start);
      if (keyword[0] == '#') return;
      const auto is = [&](std::string_view full) { return keyword == full || keyword == full.substr(0, 1); };
      const bool known = is("package") || is("config") || is("option") || is("list");
      if (!known) throw ParseError{};
      if (cur() == '\0') throw ParseError{};  // a keyword without arguments
      ++pos_;
      if (keyword[0] == 'p') {
        if (!valid_package(argument(true))) throw ParseError{};
        end_of_statement();
      } else if (keyword[0] == 'c') {
        config();
      } else {
        option(keyword[0] == 'l');
      }
    }
  }

  void config() {
    const std::string type = argument(true);
    if (!valid_type(type)) throw ParseError{};
    const std::string name = argument(false);
    if (!name.empty() && !valid_name(name)) throw ParseError{};
    end_of_statement();
    if (!name.empty()) {
      // A named section may be one seen before, an anonymous one too under its generated name.
      const size_t found = sections_.find(name, section_name());
      if (found != NameIndex::kNone) {
        if (out_.sections[found].type != type) throw ParseError{};
        current_ = found;
        return;
      }
    }
    Section s;
    s.type = type;
    s.anonymous = name.empty();
    s.name = s.anonymous ? anonymous_name(out_.sections.size() + 1, type) : name;
    current_ = out_.sections.size();
    out_.sections.push_back(std::move(s));
    sections_.add(current_, out_.sections.back().name, section_name());
    option_indexes_.emplace_back();
  }

  void option(bool list) {
    if (current_ == kNone) throw ParseError{};
    const std::string name = argument(true);
    if (!valid_name(name)) throw ParseError{};
    const std::string value = argument(false);
    end_of_statement();
    if (!list && value.empty()) return;  // libuci creates no option for an empty value
    Section &s = out_.sections[current_];
    size_t at = find_option(s, name);
    if (at == NameIndex::kNone) {
      at = s.options.size();
      s.options.push_back(Option{name, list, {}});
      if (at >= kFewOptions) {
        NameIndex &index = option_indexes_[current_];
        if (at == kFewOptions)
          for (size_t i = 0; i < at; ++i) index.add(i, s.options[i].name, option_name(s));
        index.add(at, name, option_name(s));
      }
    }
    Option &o = s.options[at];
    if (list) {
      o.is_list = true;  // an earlier plain value becomes the first element
      o.values.push_back(value);
    } else {
      o.is_list = false;
      o.values.assign(1, value);
    }
  }

  static constexpr size_t kNone = NameIndex::kNone;
  std::string_view text_;
  size_t next_ = 0;  // where the next line of the text starts
  std::string line_;
  size_t pos_ = 0;
  Package &out_;
  size_t current_ = kNone;
  NameIndex sections_;
  std::vector<NameIndex> option_indexes_;  // per section, once it has many options
};

}  // namespace

bool parse(std::string_view text, Package &out) {
  out.sections.clear();
  // libuci keeps or loses the bytes after a NUL depending on its buffer size: such a file is
  // corrupt, and loads nothing.
  if (text.find('\0') != std::string_view::npos) return false;
  try {
    Parser(text, out).run();
    return true;
  } catch (const ParseError &) {
    out.sections.clear();
    return false;
  }
}

}  // namespace tq::uci
