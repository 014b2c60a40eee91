/*
 * Serves scripted HTTP replies from one background thread, one connection at a time, so a test can
 * show a client both good and broken servers. The constructor prepares the listener, a stop pipe
 * and an optional TLS context, then starts serve(), which hands each accepted connection to
 * answer(). There the request target is logged, the handler picks a reply, and its fields decide
 * what is sent. The handler and the log are shared with the test's thread under mutex_. Writing to
 * the stop pipe ends the waits that have no time limit, which lets the destructor join.
 */
#include "support/http_responder.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "support/fixture.h"
#include "support/netns_sandbox.h"

namespace tqtest {

namespace {

template <class T, void (*Free)(T *)>
struct Deleter {
  void operator()(T *p) const { Free(p); }
};
using UniquePkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using UniqueX509 = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using UniqueBio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using UniqueSsl = std::unique_ptr<SSL, Deleter<SSL, SSL_free>>;

// Passes `cert` as both issuer and subject, as a self-signed certificate needs. The "hash" value
// is computed from the public key, so the key must be set before this is called.
void add_extension(X509 *cert, int nid, const std::string &value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (ext == nullptr) throw std::runtime_error("certificate extension " + value);
  // -1 appends. The certificate keeps its own copy, so `ext` is still ours to free.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

std::string bio_text(BIO *bio) {
  char *data = nullptr;
  // The bytes belong to the BIO and have no terminating NUL, hence the explicit length and the
  // copy.
  const long len = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(len));
}

const char *reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

// Reads or writes on a plain or a TLS connection.
struct Conn {
  int fd;
  SSL *ssl;
  // A result of 0 or less means end of stream, timeout or error, and the caller treats them alike.
  ssize_t read(char *buf, size_t size) const {
    if (ssl != nullptr) return SSL_read(ssl, buf, static_cast<int>(size));
    return recv(fd, buf, size, 0);
  }
  // One call may take only part of the data, so this goes on from `done` until all is sent. False
  // means the connection can no longer be used.
  bool write_all(const std::string &data) const {
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ssl != nullptr ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                                       : send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
};

}  // namespace

TlsIdentity make_self_signed(const std::string &alt_name) {
  const UniquePkey key(EVP_EC_gen("P-256"));
  const UniqueX509 cert(X509_new());
  if (!key || !cert) throw std::runtime_error("key or certificate");
  // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Valid from one hour ago (3600 s) to one day ahead (86400 s), so a slightly slow clock still
  // accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME *name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("loopback test"), -1, -1,
                             0);
  X509_set_issuer_name(cert.get(), name);
  // CA:TRUE together with keyCertSign lets the certificate act as the authority for its own
  // signature.
  add_extension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
  add_extension(cert.get(), NID_subject_key_identifier, "hash");
  add_extension(cert.get(), NID_subject_alt_name, alt_name);
  // Signing comes last because the signature covers every field and extension set above.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("sign");

  TlsIdentity id;
  const UniqueBio cert_bio(BIO_new(BIO_s_mem()));
  const UniqueBio key_bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(cert_bio.get(), cert.get());
  PEM_write_bio_PrivateKey(key_bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  id.cert_pem = bio_text(cert_bio.get());
  id.key_pem = bio_text(key_bio.get());
  return id;
}

void trust_only(const std::string &cert_pem) {
  const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
  ASSERT_NE(info->cainfo, nullptr) << "libcurl has no built-in CA bundle";
  ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
  // The new namespace starts with the mounts' propagation settings copied. Without making them
  // private, the bind mount below could spread to the host.
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
  char bundle[] = "/tmp/tq-trust-XXXXXX";
  const tq::UniqueFd fd(mkstemp(bundle));
  ASSERT_TRUE(fd);
  write_file_at(bundle, cert_pem);
  // The bind mount holds on to the file itself, so its temporary name can be removed right after.
  const int rc = mount(bundle, info->cainfo, nullptr, MS_BIND, nullptr);
  // Saved first, since unlink may overwrite errno.
  const int error = errno;
  unlink(bundle);
  ASSERT_EQ(rc, 0) << info->cainfo << ": " << std::strerror(error);
}

HttpResponder::HttpResponder(HttpHandler handler, uint16_t port, const TlsIdentity *tls, const char *address)
    : address_(address), handler_(std::move(handler)) {
  // OpenSSL writes its alerts with write(): a client that hung up must not end the test.
  signal(SIGPIPE, SIG_IGN);
  listener_ = listen_tcp(address, port);
  if (!listener_) throw std::runtime_error("responder listen");
  // Read back from the socket, because with port 0 the kernel chose the number.
  port_ = local_port(listener_.get());
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  stop_read_.reset(fds[0]);
  stop_write_.reset(fds[1]);
  if (tls != nullptr) {
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    const UniqueBio cert_bio(BIO_new_mem_buf(tls->cert_pem.data(), static_cast<int>(tls->cert_pem.size())));
    const UniqueBio key_bio(BIO_new_mem_buf(tls->key_pem.data(), static_cast<int>(tls->key_pem.size())));
    const UniqueX509 cert(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr));
    const UniquePkey key(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
    // The context takes its own references, so the parsed certificate and key can be freed at the
    // end of this block.
    if (ctx == nullptr || SSL_CTX_use_certificate(ctx, cert.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, key.get()) != 1) {
      SSL_CTX_free(ctx);
      throw std::runtime_error("TLS context");
    }
    tls_ctx_ = ctx;
  }
  // Started last: the thread uses the listener, pipe and TLS context without a lock, and a throw
  // above leaves no thread to join.
  thread_ = std::thread([this] { serve(); });
}

HttpResponder::~HttpResponder() {
  const char stop = 1;
  // The byte is never read, so the pipe stays readable and every later poll sees the stop too. If
  // the write fails, the join could wait forever, hence the abort.
  if (write(stop_write_.get(), &stop, 1) != 1) std::abort();
  thread_.join();
  // Only after the join, as the thread may still be creating connections from this context.
  SSL_CTX_free(static_cast<SSL_CTX *>(tls_ctx_));
}

std::string HttpResponder::url(const std::string &target) const {
  return std::string(tls_ctx_ != nullptr ? "https://" : "http://") + address_ + ":" + std::to_string(port_) + target;
}

std::vector<std::string> HttpResponder::requests() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// Applies from the next request that fetches the handler; a reply already being made keeps the old
// one.
void HttpResponder::set_handler(HttpHandler handler) {
  const std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

void HttpResponder::serve() {
  for (;;) {
    pollfd p[2] = {{listener_.get(), POLLIN, 0}, {stop_read_.get(), POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the listener, so a stop wins over clients still waiting in the queue.
    if (p[1].revents != 0) return;
    // Closes at the end of each pass, which is what ends a body sent without a length. While one
    // connection is held, later clients wait in the listen queue.
    const tq::UniqueFd conn(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (conn) answer(conn.get());
  }
}

void HttpResponder::hold(int fd) {
  // Until the client gives up or the responder stops.
  pollfd p[2] = {{fd, POLLIN, 0}, {stop_read_.get(), POLLIN, 0}};
  while (poll(p, 2, -1) < 0 && errno == EINTR) {
  }
}

void HttpResponder::answer(int fd) {
  // A client that stalls cannot hold the responder past a few seconds.
  const timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  UniqueSsl ssl;
  if (tls_ctx_ != nullptr) {
    ssl.reset(SSL_new(static_cast<SSL_CTX *>(tls_ctx_)));
    SSL_set_fd(ssl.get(), fd);
    if (SSL_accept(ssl.get()) != 1) {
      // OpenSSL's error queue belongs to the thread, so entries left here could be mistaken for
      // errors of the next connection.
      ERR_clear_error();
      return;  // the client refused our certificate
    }
  }
  const Conn conn{fd, ssl.get()};
  std::string head;
  char chunk[2048];
  // The size is tested before each read, so the head can reach 16383 + 2048 = 18431 bytes.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
    const ssize_t n = conn.read(chunk, sizeof chunk);
    if (n <= 0) return;
    head.append(chunk, static_cast<size_t>(n));
  }
  const size_t sp1 = head.find(' ');
  const size_t sp2 = head.find(' ', sp1 + 1);
  // For "GET /a HTTP/1.1", sp1 is 3 and sp2 is 6, so substr(4, 2) gives "/a".
  const std::string target = sp1 == std::string::npos ? "" : head.substr(sp1 + 1, sp2 - sp1 - 1);
  HttpHandler handler;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(target);
    // Copied so that it runs outside the lock; a handler may then call requests() or set_handler()
    // without a deadlock.
    handler = handler_;
  }
  const HttpReply reply = handler(target);
  if (reply.silent) {
    hold(fd);
    return;
  }
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n" +
                    "Content-Type: text/plain\r\nConnection: close\r\n";
  // sized(10) has an empty body but length "10", so the next line announces 10 and the filler
  // supplies them. A length of "-" fails both tests and sends no header.
  if (reply.length.empty() && !reply.endless) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  if (!reply.length.empty() && reply.length != "-") out += "Content-Length: " + reply.length + "\r\n";
  if (!reply.location.empty()) out += "Location: " + reply.location + "\r\n";
  out += "\r\n" + reply.body;
  if (!conn.write_all(out)) return;
  for (std::size_t left = reply.filler; left > 0;) {
    // At most 65536 bytes are held at once: a filler of 150000 goes out as 65536, 65536 and 18928.
    const std::string piece(std::min<std::size_t>(left, 65536), 'f');
    if (!conn.write_all(piece)) return;
    left -= piece.size();
  }
  // stalled(100, 1000) has announced 1000 bytes and sent 100 by now; the open connection keeps the
  // client waiting for the rest.
  if (reply.stall) {
    hold(fd);
    return;
  }
  if (reply.endless) {
    const std::string filler(65536, 'x');
    pollfd stop{stop_read_.get(), POLLIN, 0};
    // The zero timeout only peeks at the stop pipe between pieces. A client that hangs up, or
    // stops reading until the send limit, fails write_all.
    while (poll(&stop, 1, 0) == 0 && conn.write_all(filler)) {
    }
    return;
  }
  // Sends the TLS close notice, by which a client tells a finished reply from a cut-off one.
  if (ssl) SSL_shutdown(ssl.get());
}

}  // namespace tqtest
