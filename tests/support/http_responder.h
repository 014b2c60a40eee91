// A small HTTP/1.1 responder on a loopback port, plain or over TLS, for download tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sys/handles.h"

namespace tqtest {

struct HttpReply {
  int status = 200;
  std::string body;
  std::string location;  // sent as a Location header when set
  bool silent = false;   // read the request, never answer
  bool endless = false;  // after the body, send filler until the client hangs up
  // The Content-Length header: empty sends the body's size (none when endless), "-" none at all,
  // anything else as given.
  std::string length;
  std::size_t filler = 0;  // filler bytes sent after the body, made as they go
  bool stall = false;      // after the body (and filler), hold the connection until the client hangs up

  static HttpReply page(int status, std::string body) { return {status, std::move(body), "", false, false, ""}; }
  static HttpReply redirect(std::string location) { return {302, "moved\n", std::move(location), false, false, ""}; }
  static HttpReply no_answer() { return {200, "", "", true, false, ""}; }
  // A body that starts with `start` and never ends (no length given): a hostile server.
  static HttpReply without_end(std::string start) { return {200, std::move(start), "", false, true, ""}; }
  // A body that ends where the server closes the connection.
  static HttpReply until_close(std::string body) { return {200, std::move(body), "", false, false, "-"}; }
  // A body of `size` bytes, with its length, generated rather than held.
  static HttpReply sized(std::size_t size) { return {200, "", "", false, false, std::to_string(size), size}; }
  // The first `sent` bytes of a body of `size`, then nothing: a transfer caught in the middle.
  static HttpReply stalled(std::size_t sent, std::size_t size) {
    return {200, "", "", false, false, std::to_string(size), sent, true};
  }
};
using HttpHandler = std::function<HttpReply(const std::string &target)>;

// A key and a self-signed certificate that is also its own authority. alt_name is the
// subjectAltName, e.g. "IP:127.0.0.1" or "DNS:other.example".
struct TlsIdentity {
  std::string cert_pem;
  std::string key_pem;
};
TlsIdentity make_self_signed(const std::string &alt_name);

// Makes `cert_pem` the only authority libcurl trusts, for the rest of this process: the process
// moves to a mount namespace of its own where the CA bundle is replaced. Use inside a child.
void trust_only(const std::string &cert_pem);

class HttpResponder {
 public:
  // Listens on address:port (0 picks a free port); with tls, speaks HTTPS.
  explicit HttpResponder(HttpHandler handler, uint16_t port = 0, const TlsIdentity *tls = nullptr,
                         const char *address = "127.0.0.1");
  ~HttpResponder();
  HttpResponder(const HttpResponder &) = delete;
  HttpResponder &operator=(const HttpResponder &) = delete;

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port><target>" (https with tls).
  std::string url(const std::string &target) const;
  // Request targets in the order they arrived.
  std::vector<std::string> requests() const;
  void set_handler(HttpHandler handler);

 private:
  void serve();
  void answer(int fd);
  void hold(int fd);

  tq::UniqueFd listener_, stop_read_, stop_write_;
  uint16_t port_ = 0;
  std::string address_;
  void *tls_ctx_ = nullptr;  // SSL_CTX, kept opaque so users need no OpenSSL headers
  mutable std::mutex mutex_;
  HttpHandler handler_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace tqtest
