#include "service/publish.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "service/bus_connect.h"
#include "service/off_loop.h"
#include "service/quick_cache.h"
#include "service/reply_buf.h"

namespace tq::service {

namespace {

// A ubusd that procd restarts answers within milliseconds; a refused connect costs next to nothing,
// so trying often puts the objects back well within a second.
constexpr int kRetryMs = 100;
constexpr int kWatchMs = 500;

struct Published {
  const BusObject *source = nullptr;
  std::vector<ubus_method> methods;
  ubus_object_type type = {};
  ubus_object object = {};
};

struct Publisher {
  const char *socket = nullptr;
  std::span<const BusObject *const> sources;
  const PublishHooks *hooks = nullptr;
  ubus_context ctx = {};
  bool registered = false;  // the objects were put on the bus once; later connections re-register them
  bool told_waiting = false;
  std::vector<std::unique_ptr<Published>> objects;
  std::unique_ptr<OffLoop> off_loop = std::make_unique<OffLoop>();
  // Quick answers read again after the configuration changed: never a program, so never held long
  // behind one.
  std::unique_ptr<OffLoop> reload = std::make_unique<OffLoop>();
  QuickCache quick;
  ConfigStamp config;
  ReplyBuf reply;  // quick answers, one at a time on the loop
  uloop_timeout retry = {};
  uloop_timeout watch = {};
  int status = 0;
};

Publisher *publisher = nullptr;

int handle(ubus_context *ctx, ubus_object *obj, ubus_request_data *req, const char *method, blob_attr *msg) {
  for (const auto &p : publisher->objects) {
    if (&p->object != obj) continue;
    for (const BusMethod &m : p->source->methods) {
      if (std::strcmp(m.name, method) != 0) continue;
      if (msg != nullptr && blob_raw_len(msg) > kMaxCallBytes) return UBUS_STATUS_INVALID_ARGUMENT;
      if (call_is_slow(m, msg)) return publisher->off_loop->take(req, m, msg);
      blob_buf &reply = publisher->reply.fresh();
      int status;
      if (p->source->from_config) {
        const uint64_t stamp = publisher->config.now();
        if (!publisher->quick.find(m, kept_args(m, msg), stamp, status, reply))
          return publisher->reload->take(req, m, msg, stamp);
      } else {
        status = answer_call(m, msg, reply);
      }
      if (status == UBUS_STATUS_OK && blob_len(reply.head) > 0) ubus_send_reply(ctx, req, reply.head);
      return status;
    }
  }
  return UBUS_STATUS_METHOD_NOT_FOUND;
}

std::unique_ptr<Published> make_object(const BusObject &source) {
  auto p = std::make_unique<Published>();
  p->source = &source;
  for (const BusMethod &m : source.methods) {
    ubus_method &um = p->methods.emplace_back();
    um.name = m.name;
    um.handler = handle;
    um.policy = m.policy.data();
    um.n_policy = static_cast<int>(m.policy.size());
  }
  p->type.name = source.name;
  p->type.methods = p->methods.data();
  p->type.n_methods = static_cast<int>(p->methods.size());
  p->object.name = source.name;
  p->object.type = &p->type;
  p->object.methods = p->methods.data();
  p->object.n_methods = p->type.n_methods;
  return p;
}

void on_lost(ubus_context *);

// Puts the objects on the bus for the first time; 1 when one of them is there already or cannot be added.
int register_all(Publisher &p) {
  for (const BusObject *source : p.sources) {
    uint32_t id = 0;
    if (ubus_lookup_id(&p.ctx, source->name, &id) == UBUS_STATUS_OK) {
      std::fprintf(stderr, "tqutil bus: %s is already on the bus at %s (another bus publish?)\n", source->name,
                   p.socket);
      return 1;
    }
    p.objects.push_back(make_object(*source));
    if (const int status = ubus_add_object(&p.ctx, &p.objects.back()->object); status != UBUS_STATUS_OK) {
      std::fprintf(stderr, "tqutil bus: cannot register %s on %s: %s\n", source->name, p.socket, ubus_strerror(status));
      return 1;
    }
  }
  return 0;
}

// Connected for the first time: what a lost connection and its callers need, then the objects.
void first_connection(Publisher &p) {
  p.ctx.connection_lost = on_lost;
  ubus_add_uloop(&p.ctx);
  if (register_all(p) != 0) {
    stop_publishing(1);
    return;
  }
  p.registered = true;
  if (p.hooks->ready) p.hooks->ready();
}

void on_retry(uloop_timeout *retry) {
  Publisher &p = *publisher;
  if (!p.registered) {
    if (!connect_bus(p.ctx, p.socket)) {
      if (!p.told_waiting)
        std::fprintf(stderr, "tqutil bus: no bus answers on %s yet; registering when it does\n", p.socket);
      p.told_waiting = true;
      uloop_timeout_set(retry, kRetryMs);
      return;
    }
    if (p.told_waiting) std::fprintf(stderr, "tqutil bus: the bus on %s answers\n", p.socket);
    first_connection(p);
    return;
  }
  if (!reconnect_bus(p.ctx, p.socket)) {
    uloop_timeout_set(retry, kRetryMs);
    return;
  }
  ubus_add_uloop(&p.ctx);
  // Reconnecting registers the objects again; one that another client took meanwhile has no id.
  for (const auto &o : p.objects) {
    if (o->object.id == 0) {
      std::fprintf(stderr, "tqutil bus: %s was taken on the bus while it was away\n", o->source->name);
      stop_publishing(1);
      return;
    }
  }
  std::fprintf(stderr, "tqutil bus: registered again on %s\n", p.socket);
}

void on_lost(ubus_context *) {
  publisher->off_loop->forget();
  publisher->reload->forget();
  std::fprintf(stderr, "tqutil bus: the bus on %s went away; registering again when it answers\n", publisher->socket);
  uloop_timeout_set(&publisher->retry, kRetryMs);
}

// libubus reports a lost bus from its read handler; where the loop took the connection out on a
// hang-up without running that handler (seen under qemu-user), nothing would ever register again.
void on_watch(uloop_timeout *watch) {
  if (publisher->registered && !publisher->ctx.sock.registered && !publisher->retry.pending) on_lost(&publisher->ctx);
  uloop_timeout_set(watch, kWatchMs);
}

}  // namespace

void stop_publishing(int status) {
  if (publisher != nullptr) publisher->status = status;
  uloop_end();
}

int publish_objects(const char *socket, std::span<const BusObject *const> objects, const PublishHooks &hooks) {
  // The board queries wait for the programs they run; uloop would reap those children first.
  uloop_handle_sigchld = false;
#ifdef M_ARENA_MAX
  // The workers allocate little and end when idle: an arena of their own would stay resident.
  mallopt(M_ARENA_MAX, 1);
#endif
  uloop_init();
  Publisher p;
  p.socket = socket;
  p.sources = objects;
  p.hooks = &hooks;
  p.ctx.sock.fd = -1;
  publisher = &p;
  p.retry.cb = on_retry;
  p.watch.cb = on_watch;
  p.reload->on_answered([&p](const BusMethod &m, const std::string &args, uint64_t stamp, int answer,
                             const blob_attr *reply) { p.quick.store(m, args, stamp, answer, reply); });
  int status = 0;
  if (!p.off_loop->start(&p.ctx) || !p.reload->start(&p.ctx)) {
    std::perror("tqutil bus: cannot set up the worker");
    status = 1;
  } else {
    if (hooks.on_loop) hooks.on_loop();
    // The first connection is tried on the loop, so that failing to register can end it; started
    // before ubusd (at boot, or while procd restarts it), it waits for ubusd as after losing it.
    uloop_timeout_set(&p.retry, 0);
    uloop_timeout_set(&p.watch, kWatchMs);
    uloop_run();
    status = p.status;
    uloop_timeout_cancel(&p.retry);
    uloop_timeout_cancel(&p.watch);
  }
  // A worker stuck past the wait is left to the process's end, with what it uses.
  if (!p.off_loop->stop()) (void)p.off_loop.release();
  if (!p.reload->stop()) (void)p.reload.release();
  if (p.ctx.msgbuf.data != nullptr) ubus_shutdown(&p.ctx);
  publisher = nullptr;
  return status;
}

}  // namespace tq::service
