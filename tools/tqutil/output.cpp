/*
 * Writes answers to standard output as text or JSON, and tqutil's own messages to the standard
 * error it was started with. answer and no_answer choose the form from mode(), which must
 * therefore be set before a command prints. hide_library_messages moves the real standard error to
 * a private stream that diag() returns from then on; until then, or if the move fails, diag() is
 * plain stderr.
 */
#include "output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>

#include "commands.h"

// Present in sanitizer builds only: their reports must still reach the real standard error.
extern "C" void __sanitizer_set_report_fd(void *fd) __attribute__((weak));

namespace tqutil {

namespace {

FILE *diag_stream = nullptr;

}  // namespace

OutputMode &mode() {
  static OutputMode m;
  return m;
}

FILE *diag() { return diag_stream != nullptr ? diag_stream : stderr; }

void hide_library_messages() {
  std::fflush(stderr);
  // The copy gets a number of 3 or more, clear of the standard descriptors, and is closed on exec,
  // so child programs cannot write to it.
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (saved < 0) return;  // no standard error to begin with: nothing to protect
  FILE *stream = fdopen(saved, "w");
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Descriptor 2 is still untouched here, so giving up only leaves the library's messages visible.
  // Once fdopen has succeeded the stream owns `saved`, hence fclose or close but not both.
  if (stream == nullptr || null_fd < 0) {
    if (stream != nullptr)
      std::fclose(stream);
    else
      close(saved);
    if (null_fd >= 0) close(null_fd);
    return;
  }
  // Without buffering each message appears at once and in order with what children write
  // elsewhere.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  dup2(null_fd, STDERR_FILENO);  // the copy on 2 is inherited by child processes
  if (null_fd != STDERR_FILENO) close(null_fd);
  diag_stream = stream;
  if (__sanitizer_set_report_fd != nullptr)
    __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(saved)));
}

void complain(const char *fmt, ...) {
  if (mode().quiet) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(diag(), fmt, ap);
  va_end(ap);
  std::fputc('\n', diag());
}

json_t *to_json(const Value &value) {
  switch (value.kind) {
    case Value::kText:
      return json_string(value.text.c_str());
    case Value::kFlag:
      return json_boolean(value.number != 0);
    case Value::kNumber:
      return json_integer(static_cast<json_int_t>(value.number));
    case Value::kAbsent:
      break;
  }
  return json_null();
}

json_t *to_json(const Fields &fields) {
  json_t *object = json_object();
  for (const Field &f : fields) json_object_set_new(object, f.name.c_str(), to_json(f.value));
  return object;
}

int print_json(json_t *document) {
  char *text =
      document != nullptr ? json_dumps(document, JSON_INDENT(2) | JSON_PRESERVE_ORDER | JSON_ENCODE_ANY) : nullptr;
  // The dumped text is a separate allocation, so the document can go before the text is checked,
  // and is released on failure too.
  json_decref(document);
  if (text == nullptr) {
    complain("tqutil: the answer could not be written as JSON");
    return kNo;
  }
  std::printf("%s\n", text);
  std::free(text);
  return kOk;
}

void print_fields(const Fields &fields, int width, bool skip_absent) {
  for (const Field &f : fields) {
    if (skip_absent && !f.value.present()) continue;
    std::printf("%-*s %s\n", width, f.name.c_str(), f.value.text.c_str());
  }
}

int answer(const Fields &fields, bool skip_absent) {
  if (mode().json) return print_json(to_json(fields));
  print_fields(fields, 0, skip_absent);
  return kOk;
}

int no_answer(const Fields &fields, int status) {
  // The status reports the missing answer, so print_json's own result is not used.
  if (mode().json) print_json(to_json(fields));
  return status;
}

Fields absent_fields(std::initializer_list<const char *> names) {
  Fields fields;
  for (const char *name : names) fields.push_back({name, Value::absent()});
  return fields;
}

}  // namespace tqutil
