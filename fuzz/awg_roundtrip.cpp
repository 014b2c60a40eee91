// Writing the parse of any text, parsing that and writing again must give the same text.
#include <tq-utils.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t out_size = 1 << 16;  // more than any record can need, so -1 only means an over-long I line

void fail(const char *what, const std::string &a, const std::string &b) {
  std::fprintf(stderr, "%s\n--- first\n%s\n--- second\n%s\n", what, a.c_str(), b.c_str());
  std::abort();
}

// Flag 1 must go with an accepted value after a parse.
void check_record(const awg_stat &st) {
  const int32_t flags[] = {st.has_jc, st.has_jmin, st.has_jmax, st.has_s1, st.has_s2, st.has_s3,
                           st.has_s4, st.has_i1,   st.has_i2,   st.has_i3, st.has_i4, st.has_i5};
  const char *texts[] = {st.jc, st.jmin, st.jmax, st.s1, st.s2, st.s3, st.s4, st.i1, st.i2, st.i3, st.i4, st.i5};
  for (size_t i = 0; i < 12; ++i)
    if ((flags[i] == 1) != (texts[i][0] != '\0')) fail("flag without value", texts[i], std::to_string(i));
  const int32_t hflags[] = {st.has_h1, st.has_h2, st.has_h3, st.has_h4};
  for (int i = 0; i < 4; ++i)
    if (hflags[i] == 1 && (st.h[i].low < 5 || st.h[i].low > st.h[i].high || st.h[i].high > 2147483647U))
      fail("header out of bounds", std::to_string(st.h[i].low), std::to_string(st.h[i].high));
}

// Random bytes rarely spell a key, so half the inputs are read as a list of fragments of the format.
std::string input_text(const uint8_t *data, size_t size) {
  if (size == 0 || data[0] % 2 == 1) return std::string(reinterpret_cast<const char *>(data), size);
  static const char *const fragments[] = {
      "Jc",   "Jmin", "Jmax", "S1",    "S2",       "S3",       "S4",   "H1",   "H2",         "H3",         "H4",
      "I1",   "I2",   "I3",   "I4",    "I5",       "jC",       "i1",   " = ",  "=",          "\n",         "\r\n",
      "\r",   " ",    "\t",   "#",     "[Peer]",   "-",        "+",    "0",    "1",          "4",          "5",
      "56",   "80",   "100",  "1132",  "1188",     "1216",     "1279", "1280", "2147483647", "4294967295", "65535",
      "<",    ">",    "<c>",  "<t>",   "<b 0x",    "<r ",      "<rc ", "<rd ", "ab",         "AB",         "0x",
      "4096", "0016", "<C>",  "<R 1>", "<b 0xff>", "00000001", "x"};
  constexpr size_t n = sizeof fragments / sizeof fragments[0];
  std::string text;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] >= 0xF0 && i + 1 < size) {
      text.append(size_t(data[i] - 0xEF) * 128, data[i + 1] % 2 ? ' ' : 'a');  // long runs reach the line cut
      ++i;
    } else {
      text += fragments[data[i] % n];
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static auto first = std::make_unique<awg_stat>();
  static auto second = std::make_unique<awg_stat>();
  static std::vector<awg_ix_token> tokens(64);
  static std::vector<char> out1(out_size), out2(out_size);

  const std::string text = input_text(data, size);
  size_t count = 0;
  validate_IX_sequence(text.c_str(), tokens.data(), &count, tokens.size());
  uint32_t low = 0, high = 0;
  parse_amnezia_Hx(text.c_str(), &low, &high);

  if (awg_parse_validated_text(text.c_str(), first.get()) != 0) fail("parse failed", text, "");
  check_record(*first);
  const int n1 = awg_stat_to_config_buffer(first.get(), out1.data(), out_size);
  if (n1 < 0) {
    // Only a stored sequence longer than a written line allows may refuse.
    bool long_sequence = false;
    for (const char *s : {first->i1, first->i2, first->i3, first->i4, first->i5})
      long_sequence = long_sequence || std::strlen(s) > 10233;
    if (!long_sequence) fail("write failed", text, out1.data());
    return 0;
  }
  if (size_t(n1) != std::strlen(out1.data())) fail("length differs from the text", out1.data(), std::to_string(n1));
  if (awg_parse_validated_text(out1.data(), second.get()) != 0) fail("reparse failed", out1.data(), "");
  check_record(*second);
  const int n2 = awg_stat_to_config_buffer(second.get(), out2.data(), out_size);
  if (n1 != n2 || std::memcmp(out1.data(), out2.data(), size_t(n1) + 1) != 0)
    fail("written text is not a fixed point", out1.data(), n2 < 0 ? "(write failed)" : out2.data());
  return 0;
}
