// libubox's formatter recurses once per nesting level, so a deeply nested reply would run a small
// thread's stack out; a reply is measured before it is formatted.
#pragma once

struct blob_attr;

namespace tq::bus {

// The bus's JSON reader takes no more levels than this; the reply itself is level 1.
constexpr int kMaxReplyDepth = 32;

// False when a table or array that the formatter would enter lies deeper than kMaxReplyDepth.
bool reply_depth_ok(const blob_attr *reply) noexcept;

}  // namespace tq::bus
