#include <tq-utils.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "validate/jansson_calls.h"

namespace {

using tq::jansson::Calls;

// The line feed ends one sh command and starts the next, so it counts as a separator too.
constexpr char kShellMetacharacters[] = "$&();<>`|\n";
// Members whose key holds one of these carry free text (names, passwords, tunnel configs).
constexpr std::array<const char *, 3> kExemptKeyWords = {"name", "pass", "amnezia"};

// Where the walk stands in one object or array.
struct Frame {
  json_t *container;
  void *iter;    // objects: the next member
  size_t index;  // arrays: the next element
  size_t count;
};

// The walk's path, on the heap beyond a few levels so that depth costs no C stack.
class FrameStack {
 public:
  FrameStack() = default;
  FrameStack(const FrameStack &) = delete;
  FrameStack &operator=(const FrameStack &) = delete;
  ~FrameStack() {
    if (frames_ != inline_) std::free(frames_);
  }

  bool empty() const { return size_ == 0; }
  Frame &top() { return frames_[size_ - 1]; }
  void pop() { --size_; }

  // False when no memory is left for another level.
  bool push(const Calls &j, json_t *container) {
    if (size_ == capacity_ && !grow()) return false;
    Frame &f = frames_[size_++];
    f.container = container;
    f.iter = json_is_object(container) ? j.object_iter(container) : nullptr;
    f.index = 0;
    f.count = json_is_array(container) ? j.array_size(container) : 0;
    return true;
  }

 private:
  bool grow() {
    const size_t capacity = capacity_ * 2;
    void *heap =
        frames_ == inline_ ? std::malloc(capacity * sizeof(Frame)) : std::realloc(frames_, capacity * sizeof(Frame));
    if (heap == nullptr) return false;
    if (frames_ == inline_) std::memcpy(heap, inline_, sizeof inline_);
    frames_ = static_cast<Frame *>(heap);
    capacity_ = capacity;
    return true;
  }

  Frame inline_[32];
  Frame *frames_ = inline_;
  size_t size_ = 0;
  size_t capacity_ = sizeof inline_ / sizeof inline_[0];
};

bool is_container(const json_t *v) { return json_is_object(v) || json_is_array(v); }

// The next value of the frame's container that the walk visits; NULL when it has none left.
json_t *next_child(const Calls &j, Frame &f) {
  if (json_is_object(f.container)) {
    while (f.iter != nullptr) {
      const char *key = j.object_iter_key(f.iter);
      json_t *value = j.object_iter_value(f.iter);
      f.iter = j.object_iter_next(f.container, f.iter);
      if (skip_field(key) == 0 && value != nullptr) return value;
    }
    return nullptr;
  }
  while (f.index < f.count) {
    if (json_t *element = j.array_get(f.container, f.index++)) return element;
  }
  return nullptr;
}

}  // namespace

extern "C" int str_check_shell_injecting(const char *str) noexcept {
  if (str == nullptr) return 0;
  return std::strpbrk(str, kShellMetacharacters) != nullptr ? 1 : 0;
}

extern "C" int skip_field(const char *key) noexcept {
  if (key == nullptr) return 0;
  for (const char *word : kExemptKeyWords) {
    if (std::strstr(key, word) != nullptr) return 1;
  }
  return 0;
}

extern "C" int is_rce_risk(json_t *value) noexcept {
  if (value == nullptr) return 0;
  // Without jansson (or out of memory) the value cannot be cleared, so it is reported as risky.
  const Calls *j = tq::jansson::calls();
  if (j == nullptr) return 1;
  if (!is_container(value)) return str_check_shell_injecting(j->string_value(value));
  FrameStack path;
  if (!path.push(*j, value)) return 1;
  while (!path.empty()) {
    json_t *child = next_child(*j, path.top());
    if (child == nullptr) {
      path.pop();
    } else if (is_container(child)) {
      if (!path.push(*j, child)) return 1;
    } else if (str_check_shell_injecting(j->string_value(child)) != 0) {
      return 1;
    }
  }
  return 0;
}
