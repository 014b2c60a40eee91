// Our writer against libuci: for a text both readers accept, one option set through our model and
// written back must read, in libuci, as libuci's own reading of the text with the same uci_set.
//
// Input: configuration text, optionally followed by a NUL and an edit: a section byte, an option
// byte (an existing option, or a new one past the last) and the value (empty deletes).
#include <cstdint>
#include <string>
#include <string_view>

#include "uci/uci_text.h"
#include "uci/uci_writer.h"
#include "uci_compare.h"
#include "uci_libuci.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  const size_t split = input.rfind('\0');
  const std::string_view text = split == std::string_view::npos ? input : input.substr(0, split);
  const std::string_view edit = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);
  if (text.find('\0') != std::string_view::npos) return 0;

  tq::uci::Package ours;
  if (!tq::uci::parse(text, ours) || ours.sections.empty()) return 0;
  uci_fuzz::Libuci uci;
  uci_package *p = uci.import(text);
  if (p == nullptr) return 0;  // the reading target reports the disagreement

  const auto byte = [&](size_t i) { return i < edit.size() ? static_cast<unsigned char>(edit[i]) : 0u; };
  const size_t at = byte(0) % ours.sections.size();
  tq::uci::Section &target = ours.sections[at];
  const size_t pick = byte(1) % (target.options.size() + 1);
  const std::string name = pick < target.options.size() ? target.options[pick].name : "added_by_edit";
  const std::string value = edit.size() >= 2 ? std::string(edit.substr(2)) : "edited 'value'\n\t#;";

  tq::uci::set_option(target, name, value);
  const std::string written = tq::uci::format(ours);
  uci_fuzz::set(uci, p, at, name.c_str(), value.c_str());
  const tq::uci::Package want = uci_fuzz::to_model(p);

  uci_fuzz::Libuci again;
  const uci_package *back = again.import(written);
  if (back == nullptr) uci_fuzz::fail("libuci refuses the written text", input, nullptr, &want, written);
  const tq::uci::Package got = uci_fuzz::to_model(back);
  if (!uci_fuzz::same_package(got, want))
    uci_fuzz::fail("written text reads back different", input, &got, &want, written);
  return 0;
}
