/*
 * Turns UCI configuration text into a Package of sections and options, then finds entries in it.
 * load maps a configuration name to its file and passes the text to parse, which runs
 * parse_statements and empties the package again if that fails. parse_statements pulls one
 * statement at a time from Lexer and remembers the section that the following option and list
 * statements belong to, so their order matters.
 */
#include "support/uci_text.h"

#include <cstdio>
#include <cstdlib>

#include "support/handles.h"
#include "support/sys_file.h"
#include "support/sys_path.h"

namespace tq::uci {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Section types may hold a hyphen, which valid_name refuses in section and option names.
bool valid_type(std::string_view type) {
  if (type.empty()) return false;
  for (char ch : type) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-';
    if (!ok) return false;
  }
  return true;
}

// Splits the text into statements of words, with UCI's quoting: adjacent quoted and bare pieces
// join; '#' outside quotes comments out the rest of the line; a backslash outside single quotes
// makes the next character literal, and before a line end joins the lines.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // Next statement's words; false at the end of the text. Sets error_ on a bad quote.
  bool next(std::vector<std::string> &words) {
    words.clear();
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++pos_;
        // Blank and comment-only lines never get here, so a true result comes with at least one
        // word and the parser may read words[0] unchecked.
        if (!words.empty()) return true;
        continue;
      }
      if (is_blank(c)) {
        ++pos_;
        continue;
      }
      if (c == '#') {
        skip_line();
        continue;
      }
      std::string word;
      if (!read_word(word)) {
        // The false returned here looks like the end of the text; the caller tells them apart
        // through error().
        error_ = true;
        return false;
      }
      words.push_back(std::move(word));
    }
    return !words.empty();
  }

  bool error() const { return error_; }

 private:
  void skip_line() {
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  }

  // Appends one word and stops before the blank or line feed that ends it, so next() still sees
  // the end of the statement. False means an unclosed quote. The text a'b c'"d" gives the single
  // word ab cd, and '' gives an empty word that still counts.
  bool read_word(std::string &word) {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n' || is_blank(c)) return true;
      if (c == '#') {
        skip_line();
        return true;
      }
      // Everything up to the closing quote is taken as it stands, backslashes and line feeds
      // included.
      if (c == '\'') {
        const size_t end = text_.find('\'', pos_ + 1);
        if (end == std::string_view::npos) return false;
        word.append(text_.substr(pos_ + 1, end - pos_ - 1));
        pos_ = end + 1;
      } else if (c == '"') {
        ++pos_;
        for (;;) {
          if (pos_ >= text_.size()) return false;
          const char d = text_[pos_++];
          if (d == '"') break;
          if (d == '\\') {
            if (pos_ >= text_.size()) return false;
            const char e = text_[pos_++];
            if (e != '\n') word.push_back(e);
            continue;
          }
          word.push_back(d);
        }
      } else if (c == '\\') {
        ++pos_;
        if (pos_ >= text_.size()) return true;
        // Steps over the carriage return so that a CR LF pair after the backslash joins lines as a
        // bare line feed does.
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        const char e = text_[pos_++];
        if (e != '\n') word.push_back(e);
      } else {
        word.push_back(c);
        ++pos_;
      }
    }
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  bool error_ = false;
};

// Skips anonymous sections, so a named section is never merged into one whose generated name
// happens to match.
Section *find_named(std::vector<Section> &sections, std::string_view name) {
  for (auto &s : sections)
    if (!s.anonymous && s.name == name) return &s;
  return nullptr;
}

Option *find_option(Section &s, std::string_view name) {
  for (auto &o : s.options)
    if (o.name == name) return &o;
  return nullptr;
}

bool parse_statements(std::string_view text, Package &out) {
  Lexer lexer(text);
  std::vector<std::string> words;
  // Points into out.sections, which may reallocate on push_back; it is therefore set again after
  // each section added.
  Section *current = nullptr;
  while (lexer.next(words)) {
    const std::string &keyword = words[0];
    if (keyword == "package") {
      if (words.size() != 2) return false;
    } else if (keyword == "config") {
      if (words.size() < 2 || words.size() > 3 || !valid_type(words[1])) return false;
      const bool anonymous = words.size() == 2 || words[2].empty();
      if (!anonymous && !valid_name(words[2])) return false;
      // A name seen before reopens that section: later options are merged into it and its first
      // type stays.
      if (!anonymous) current = find_named(out.sections, words[2]);
      if (anonymous || current == nullptr) {
        Section s;
        s.type = words[1];
        s.anonymous = anonymous;
        s.name = anonymous ? anonymous_name(out.sections.size() + 1, s.type) : words[2];
        out.sections.push_back(std::move(s));
        current = &out.sections.back();
      }
    } else if (keyword == "option" || keyword == "list") {
      if (current == nullptr || words.size() < 2 || words.size() > 3 || !valid_name(words[1])) return false;
      const bool list = keyword == "list";
      const std::string value = words.size() == 3 ? words[2] : std::string();
      // An earlier value of the same option stays too. An empty list item is not skipped and
      // becomes an element.
      if (!list && value.empty()) continue;  // libuci creates no option for an empty value
      Option *o = find_option(*current, words[1]);
      if (o == nullptr) {
        current->options.push_back(Option{words[1], list, {}});
        o = &current->options.back();
      }
      if (list) {
        o->is_list = true;  // an earlier plain value becomes the first element
        o->values.push_back(value);
      } else {
        // A plain option after list items replaces them all with its one value.
        o->is_list = false;
        o->values.assign(1, value);
      }
    } else {
      return false;
    }
  }
  return !lexer.error();
}

}  // namespace

const Option *Section::find(std::string_view option) const noexcept {
  for (const auto &o : options)
    if (o.name == option) return &o;
  return nullptr;
}

const Section *Package::find(std::string_view ref) const noexcept {
  // A reference such as @wifi[-1] selects by type and position: here open is 5, the type is wifi
  // and the index text is -1. Anything else is looked up as a section name.
  if (ref.size() > 3 && ref.front() == '@' && ref.back() == ']') {
    const size_t open = ref.find('[');
    if (open == std::string_view::npos || open < 2) return nullptr;
    const std::string_view type = ref.substr(1, open - 1);
    const std::string index_text(ref.substr(open + 1, ref.size() - open - 2));
    if (index_text.empty()) return nullptr;
    char *end = nullptr;
    const long index = std::strtol(index_text.c_str(), &end, 10);
    // Refuses text left over after the number, as in 1x, and text with no number at all.
    if (*end != '\0') return nullptr;
    std::vector<const Section *> typed;
    for (const auto &s : sections)
      if (s.type == type) typed.push_back(&s);
    const long count = static_cast<long>(typed.size());
    // Negative indexes count from the end: with three sections of the type, -1 gives 2, while -4
    // gives -1 and finds nothing.
    const long at = index < 0 ? count + index : index;
    if (at < 0 || at >= count) return nullptr;
    return typed[static_cast<size_t>(at)];
  }
  // Anonymous sections match here as well, by their generated names.
  for (const auto &s : sections)
    if (s.name == ref) return &s;
  return nullptr;
}

bool valid_name(std::string_view name) noexcept {
  if (name.empty()) return false;
  for (char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Builds the name from the low byte of the position and the low 16 bits of a times-33 hash of the
// type, nine characters in all. Position 1 and type "a" give 5381 * 33 + 97 = 177670, or 0x2b606,
// hence cfg01b606.
std::string anonymous_name(size_t position, std::string_view type) {
  unsigned hash = 5381;
  for (char c : type) hash = ((hash << 5) + hash + static_cast<unsigned char>(c)) & 0x7fffffffU;
  char name[16];
  std::snprintf(name, sizeof name, "cfg%02zx%04x", position & 0xff, hash & 0xffffU);
  return name;
}

bool parse(std::string_view text, Package &out) {
  out.sections.clear();
  if (parse_statements(text, out)) return true;
  out.sections.clear();
  return false;
}

bool load(const char *config, Package &out) {
  out.sections.clear();
  // Without slashes or dots in the name, the path stays directly inside /etc/config.
  if (config == nullptr || !valid_name(config)) return false;
  const SysPath path = SysPath::format("/etc/config/%s", config);
  if (!path.ok()) return false;
  std::string text;
  if (!read_sys_text(path, text)) return false;
  return parse(text, out);
}

}  // namespace tq::uci
