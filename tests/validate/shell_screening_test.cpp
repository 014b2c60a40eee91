/*
 * Pins down which text counts as a shell injection risk, first for plain strings, then for the
 * member keys that are exempt, then for whole JSON values where both rules meet. The JSON cases
 * are parsed from literals and compared with an expected verdict. The last test builds values far
 * too deep for a recursive walk, so the helpers build and free them with loops, and each tree made
 * by deep_value has to go back through release_deep.
 */
#include <gtest/gtest.h>
#include <jansson.h>
#include <tq-utils.h>

#include <cstring>
#include <string>

namespace {

constexpr char kRisky[] = "$&();<>`|\n";

// Owns the one reference json_loads returns. JSON_DECODE_ANY lets a bare scalar such as 5 or null
// parse as a whole document, and json_decref accepts the null pointer a failed parse leaves.
struct JsonValue {
  explicit JsonValue(const char *text) : value(json_loads(text, JSON_DECODE_ANY, nullptr)) {}
  ~JsonValue() { json_decref(value); }
  json_t *value;
};

// Nests `leaf` `depth` levels deep, alternating arrays and objects keyed "k" (or `exempt_key` at `exempt_at`).
json_t *deep_value(size_t depth, json_t *leaf, size_t exempt_at = 0, const char *exempt_key = nullptr) {
  json_t *v = leaf;
  // Builds from the inside out, so level 1 ends up outermost. Odd levels are objects and even ones
  // arrays, so exempt_at has an effect only when odd; its default 0 matches no level.
  for (size_t level = depth; level > 0; --level) {
    json_t *outer;
    if (level % 2 == 0) {
      outer = json_array();
      // The filler puts the nested value at index 1, so a walk that looked only at the first
      // element would miss the leaf.
      json_array_append_new(outer, json_integer(1));
      json_array_append_new(outer, v);
    } else {
      outer = json_object();
      json_object_set_new(outer, level == exempt_at ? exempt_key : "k", v);
    }
    v = outer;
  }
  return v;
}

// Unlinks level by level: jansson's own release recurses once per level.
void release_deep(json_t *v) {
  while (v != nullptr) {
    json_t *inner = nullptr;
    if (json_is_array(v)) {
      // The extra reference must be taken before the clear, or clearing the array would free the
      // child and set off the recursion this loop avoids. The child is the last element, after the
      // filler integer.
      inner = json_incref(json_array_get(v, json_array_size(v) - 1));
      json_array_clear(v);
    } else if (json_is_object(v)) {
      // Objects from deep_value hold a single member, so the first iterator position is the whole
      // content. A scalar leaf takes neither branch, leaves inner null and ends the loop.
      inner = json_incref(json_object_iter_value(json_object_iter(v)));
      json_object_clear(v);
    }
    json_decref(v);
    v = inner;
  }
}

}  // namespace

TEST(ShellInjecting, OnlyTheTenSeparatorBytesAreRisky) {
  // Starts at 1 because strchr also finds the terminating zero, and a zero byte would end the C
  // string under test anyway. Each byte is tried alone, in the middle and at the end.
  for (int b = 1; b < 256; ++b) {
    const bool risky = std::strchr(kRisky, b) != nullptr;
    const char c = static_cast<char>(b);
    for (const std::string &text : {std::string(1, c), "ab" + std::string(1, c) + "cd", "ab" + std::string(1, c)}) {
      EXPECT_EQ(str_check_shell_injecting(text.c_str()), risky ? 1 : 0) << "byte " << b << " in \"" << text << '"';
    }
  }
  EXPECT_EQ(str_check_shell_injecting("a\nreboot"), 1);
  EXPECT_EQ(str_check_shell_injecting("say \"hi\" 'x' \\ * % ? ! # ~ = {} [] \r"), 0);
  EXPECT_EQ(str_check_shell_injecting(""), 0);
  EXPECT_EQ(str_check_shell_injecting(nullptr), 0);
}

// The match is on a part of the key: "username" is exempt because it holds "name", while "nam"
// falls short and "Name" differs in case.
TEST(SkipField, ExemptsKeysHoldingTheWordsCaseSensitively) {
  struct Case {
    const char *key;
    int exempt;
  };
  for (const Case &c : {Case{"name", 1}, Case{"username", 1}, Case{"hostname", 1}, Case{"password", 1},
                        Case{"passphrase", 1}, Case{"amnezia_config", 1}, Case{"my_amnezia", 1}, Case{"Name", 0},
                        Case{"PASSWORD", 0}, Case{"nam", 0}, Case{"amnez", 0}, Case{"", 0}, Case{"list", 0}}) {
    EXPECT_EQ(skip_field(c.key), c.exempt) << c.key;
  }
  EXPECT_EQ(skip_field(nullptr), 0);
}

TEST(RceRisk, WalksStringsOutsideExemptMembersAtAnyDepth) {
  struct Case {
    const char *json;
    int risky;
  };
  for (const Case &c : {
           Case{R"j("a&b")j", 1},
           Case{R"j("a\nreboot")j", 1},
           Case{R"j("a\rb")j", 0},
           Case{"5", 0},
           Case{"1.5", 0},
           Case{"true", 0},
           Case{"false", 0},
           Case{"null", 0},
           Case{"{}", 0},
           Case{"[]", 0},
           Case{"[[[]]]", 0},
           Case{R"j([[["x;"]]])j", 1},
           // exempt keys, lower case only
           Case{R"j({"name":"a;b"})j", 0},
           Case{R"j({"username":"a;b"})j", 0},
           Case{R"j({"password":"a;b"})j", 0},
           Case{R"j({"amnezia_config":"$(x)"})j", 0},
           Case{R"j({"Name":"a;b"})j", 1},
           Case{R"j({"PASSWORD":"x|y"})j", 1},
           // arrays
           Case{R"j({"list":["ok","a|b"]})j", 1},
           Case{R"j({"list":["ok",1,null,true,{}]})j", 0},
           // an exempt subtree is skipped whole, at any depth, but its siblings are not
           Case{R"j({"hostname":{"cmd":"a;b"}})j", 0},
           Case{R"j({"a":{"b":[{"hostname":{"x":["$(y)"]}},{"c":"ok"}]}})j", 0},
           Case{R"j({"a":{"b":[{"Name":"`id`"}]}})j", 1},
           Case{R"j({"name":"x;","cmd":"y;"})j", 1},
           Case{R"j({"a":[{"name":"x;"}],"b":"y>z"})j", 1},
           Case{R"j({"a":{"b":"ok"},"c":"x|"})j", 1},
           // keys are not tested
           Case{R"j({"a;b":"ok","$(k)":["fine"]})j", 0},
       }) {
    JsonValue v(c.json);
    ASSERT_NE(v.value, nullptr) << c.json;
    // The walk only borrows the value, so the root's count must be the same afterwards.
    const size_t refs = v.value->refcount;
    EXPECT_EQ(is_rce_risk(v.value), c.risky) << c.json;
    EXPECT_EQ(v.value->refcount, refs);
  }
  EXPECT_EQ(is_rce_risk(nullptr), 0);
}

TEST(RceRisk, WalksAHundredThousandLevelsWithoutTheCallStack) {
  struct Case {
    json_t *leaf;
    size_t exempt_at;
    const char *exempt_key;
    int risky;
  };
  constexpr size_t kDepth = 100000;
  // Each leaf is a new reference that passes into the tree and is freed with it. Level 50001 is
  // odd, hence an object, so its key really is replaced: under "hostname" the risky leaf is
  // skipped, under "Name" it is still found.
  for (const Case &c : {Case{json_string("x;y"), 0, nullptr, 1}, Case{json_string("ok"), 0, nullptr, 0},
                        Case{json_string("x;y"), 50001, "hostname", 0}, Case{json_string("x;y"), 50001, "Name", 1}}) {
    json_t *v = deep_value(kDepth, c.leaf, c.exempt_at, c.exempt_key);
    EXPECT_EQ(is_rce_risk(v), c.risky) << (c.exempt_key ? c.exempt_key : "-");
    release_deep(v);
  }
}
