// Our reader against libuci's: the same verdict (parsed or parse error) and, when parsed, the same
// sections, names, types, options and list values in the same order.
#include <cstdint>
#include <string_view>

#include "uci/uci_text.h"
#include "uci_compare.h"
#include "uci_libuci.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  tq::uci::Package ours;
  const bool parsed = tq::uci::parse(text, ours);
  // libuci's reading of a NUL depends on its buffer size; ours refuses such a file.
  if (text.find('\0') != std::string_view::npos) {
    if (parsed) uci_fuzz::fail("a text with a NUL parsed", text, &ours, nullptr);
    return 0;
  }
  uci_fuzz::Libuci uci;
  const uci_package *p = uci.import(text);
  if (p == nullptr) {
    if (parsed) uci_fuzz::fail("libuci refuses what we parse", text, &ours, nullptr);
    return 0;
  }
  const tq::uci::Package theirs = uci_fuzz::to_model(p);
  if (!parsed) uci_fuzz::fail("we refuse what libuci parses", text, nullptr, &theirs);
  if (!uci_fuzz::same_package(ours, theirs)) uci_fuzz::fail("readings differ", text, &ours, &theirs);
  return 0;
}
