// What tqutil prints: answers as text or JSON, and its own messages on the real standard error.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "service/board_values.h"

namespace tqutil {

// Set once by main from -q and the command's --json.
struct OutputMode {
  bool quiet = false;  // no messages of tqutil's own
  bool json = false;
};
OutputMode &mode();

// The terminal or file standard error pointed at when tqutil started, whatever descriptor 2 is now.
FILE *diag();
// Points descriptor 2 at /dev/null, so that the library and the programs it runs keep their
// messages to themselves; tqutil's own go to diag().
void hide_library_messages();

// One line to diag(), unless quiet.
[[gnu::format(printf, 1, 2)]] void complain(const char *fmt, ...);

using tq::service::Value;

struct Field {
  std::string name;
  Value value;
};
using Fields = std::vector<Field>;

json_t *to_json(const Value &value);
json_t *to_json(const Fields &fields);  // an object, in order

// Prints and releases a JSON document; kNo when it cannot be formed.
int print_json(json_t *document);
// "name value" lines, the name padded to `width`; absent values as "-" or, with skip_absent, left out.
void print_fields(const Fields &fields, int width = 0, bool skip_absent = false);
// The fields as JSON or as text lines, as the mode says.
int answer(const Fields &fields, bool skip_absent = false);
// A query that has no answer: with --json still one object (the answer's members, absent ones
// null), so that a caller never reads an empty reply; `status` either way.
int no_answer(const Fields &fields, int status);
// The members of an answer, all absent.
Fields absent_fields(std::initializer_list<const char *> names);

}  // namespace tqutil
