// Test helpers over awg_stat: a compact text of what a parse accepted.
#pragma once

#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstring>
#include <memory>
#include <string>

namespace awgtest {

inline std::unique_ptr<awg_stat> new_record() { return std::make_unique<awg_stat>(); }

// "Key=value" for every key with flag 1, in record order. Also checks that flags and values agree:
// flag 1 goes with a value, flag 0 with an empty text or a range that is initial or dropped.
inline std::string summary(const awg_stat &st) {
  struct Text {
    const char *name;
    int32_t flag;
    const char *text;
  };
  const Text numbers[] = {{"Jc", st.has_jc, st.jc}, {"Jmin", st.has_jmin, st.jmin}, {"Jmax", st.has_jmax, st.jmax},
                          {"S1", st.has_s1, st.s1}, {"S2", st.has_s2, st.s2},       {"S3", st.has_s3, st.s3},
                          {"S4", st.has_s4, st.s4}};
  const int32_t hflags[] = {st.has_h1, st.has_h2, st.has_h3, st.has_h4};
  const Text sequences[] = {{"I1", st.has_i1, st.i1},
                            {"I2", st.has_i2, st.i2},
                            {"I3", st.has_i3, st.i3},
                            {"I4", st.has_i4, st.i4},
                            {"I5", st.has_i5, st.i5}};
  std::string out;
  auto add = [&out](const std::string &item) { out += (out.empty() ? "" : " ") + item; };
  auto add_text = [&](const Text &t) {
    EXPECT_TRUE(t.flag == 0 || t.flag == 1) << t.name;
    EXPECT_EQ(t.flag == 1, t.text[0] != '\0') << t.name << " flag and value disagree";
    if (t.flag == 1) add(std::string(t.name) + "=" + t.text);
  };
  for (const Text &t : numbers) add_text(t);
  for (int i = 0; i < 4; ++i) {
    const awg_hx_range h = st.h[i];
    if (hflags[i] == 1) {
      add("H" + std::to_string(i + 1) + "=" + std::to_string(h.low) + "-" + std::to_string(h.high));
    } else {
      EXPECT_EQ(hflags[i], 0);
      const bool initial = h.low == uint32_t(i + 1) && h.high == uint32_t(i + 1);
      EXPECT_TRUE(initial || (h.low == 0 && h.high == 0)) << "H" << i + 1 << " " << h.low << "-" << h.high;
    }
  }
  for (const Text &t : sequences) add_text(t);
  return out;
}

inline std::string parse_summary(const std::string &text) {
  auto st = new_record();
  EXPECT_EQ(awg_parse_validated_text(text.c_str(), st.get()), 0);
  return summary(*st);
}

}  // namespace awgtest
