// Configuration text: whatever parses must survive writing and reading back unchanged, the written
// form must be a fixed point, and setting one option must change that option alone.
//
// Input: configuration text, optionally followed by a NUL and an edit: a section byte, an option
// byte (an existing option, or a new one past the last) and the value (empty deletes).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "uci/uci_text.h"
#include "uci/uci_writer.h"
#include "uci_compare.h"

namespace {

using tq::uci::Option;
using tq::uci::Package;
using tq::uci::Section;
using uci_fuzz::same_option;
using uci_fuzz::same_package;
using uci_fuzz::same_section;

[[noreturn]] void fail(const char *what, std::string_view input, std::string_view written = {}) {
  std::fprintf(stderr, "%s\n--- input\n%.*s\n--- written\n%.*s\n", what, static_cast<int>(input.size()), input.data(),
               static_cast<int>(written.size()), written.data());
  std::abort();
}

// Writes and reads back; the package must come back equal and its text must not change again.
Package round_trip(const Package &package, std::string_view input) {
  const std::string written = tq::uci::format(package);
  Package again;
  if (!tq::uci::parse(written, again)) fail("written text does not parse", input, written);
  if (!same_package(package, again)) fail("written text reads back different", input, written);
  if (tq::uci::format(again) != written) fail("written text is not a fixed point", input, written);
  return again;
}

// Position of the option `name` in `s`, or the option count when absent.
size_t index_of(const Section &s, std::string_view name) {
  size_t i = 0;
  while (i < s.options.size() && s.options[i].name != name) ++i;
  return i;
}

void check_edit(const Package &before, std::string_view edit, std::string_view input) {
  if (before.sections.empty()) return;
  const auto byte = [&](size_t i) { return i < edit.size() ? static_cast<unsigned char>(edit[i]) : 0u; };
  const size_t at = byte(0) % before.sections.size();
  const Section &target = before.sections[at];
  const size_t pick = byte(1) % (target.options.size() + 1);
  const std::string name = pick < target.options.size() ? target.options[pick].name : "added_by_edit";
  const std::string value = edit.size() >= 2 ? std::string(edit.substr(2)) : "edited 'value'\n\t#";

  Package edited = before;
  tq::uci::set_option(edited.sections[at], name, value);
  const Package after = round_trip(edited, input);

  for (size_t i = 0; i < before.sections.size(); ++i)
    if (i != at && !same_section(before.sections[i], after.sections[i])) fail("edit changed another section", input);
  const Section &was = before.sections[at], &now = after.sections[at];
  if (was.type != now.type || was.name != now.name || was.anonymous != now.anonymous)
    fail("edit renamed the section", input);
  // The other options keep their values and order.
  size_t i = 0, j = 0;
  for (;; ++i, ++j) {
    if (i < was.options.size() && was.options[i].name == name) ++i;
    if (j < now.options.size() && now.options[j].name == name) ++j;
    if (i >= was.options.size() || j >= now.options.size()) break;
    if (!same_option(was.options[i], now.options[j])) fail("edit changed another option", input);
  }
  if (i < was.options.size() || j < now.options.size()) fail("edit added or dropped another option", input);
  const size_t old_at = index_of(was, name), new_at = index_of(now, name);
  if (value.empty()) {
    if (new_at != now.options.size()) fail("empty value left the option", input);
    return;
  }
  if (new_at == now.options.size()) fail("edited option missing", input);
  const Option &o = now.options[new_at];
  if (o.is_list || o.values.size() != 1 || o.values[0] != value) fail("edited option has another value", input);
  const size_t want_at = old_at < was.options.size() ? old_at : now.options.size() - 1;
  if (new_at != want_at) fail("edited option moved", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  const size_t split = input.rfind('\0');
  const std::string_view text = split == std::string_view::npos ? input : input.substr(0, split);
  const std::string_view edit = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

  Package parsed;
  if (!tq::uci::parse(text, parsed)) {
    if (!parsed.sections.empty()) fail("failed parse left sections", input);
    return 0;
  }
  round_trip(parsed, input);
  check_edit(parsed, edit, input);
  return 0;
}
