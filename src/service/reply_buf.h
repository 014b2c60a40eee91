// A reply buffer owned by its scope.
#pragma once

extern "C" {
#include <libubox/blobmsg.h>
}

namespace tq::service {

class ReplyBuf {
 public:
  ReplyBuf() noexcept {
    buf_ = {};
    blob_buf_init(&buf_, 0);
  }
  ~ReplyBuf() { blob_buf_free(&buf_); }
  ReplyBuf(const ReplyBuf &) = delete;
  ReplyBuf &operator=(const ReplyBuf &) = delete;
  blob_buf &get() noexcept { return buf_; }
  // Emptied for the next reply, keeping its storage.
  blob_buf &fresh() noexcept {
    blob_buf_init(&buf_, 0);
    return buf_;
  }

 private:
  blob_buf buf_;
};

}  // namespace tq::service
