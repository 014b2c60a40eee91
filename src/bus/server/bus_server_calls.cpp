// The bus server's answers: lookup, invoke (on a worker, or at once for a quick method), ping.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "bus/server/bus_server.h"
#include "bus/server/bus_server_client.h"

namespace tq::bus {

namespace {

const char *job_method_name(const Attr &method) { return reinterpret_cast<const char *>(method.data()); }

void run_method(auto &job) {
  try {
    job.status = (*job.method)(job.args, job.reply);
  } catch (...) {
    job.status = kUnknownError;
    job.reply = Reply{};
  }
}

}  // namespace

void Server::add(const std::string &object, const std::string &method, Method handler, Policy policy, bool quick) {
  std::erase(quick_, std::make_pair(object, method));
  if (quick) quick_.emplace_back(object, method);
  Object *target = nullptr;
  for (auto &o : objects_)
    if (o.path == object) target = &o;
  // Ids below 1024 belong to the bus's own objects.
  if (target == nullptr)
    target = &objects_.emplace_back(Object{object, 0x1000u + static_cast<uint32_t>(objects_.size()), {}});
  for (auto &m : target->methods) {
    if (m.first == method) {
      m.second = {std::move(handler), std::move(policy)};
      return;
    }
  }
  target->methods.emplace_back(method, std::make_pair(std::move(handler), std::move(policy)));
}

void Server::put_signature(Blob &body, const Object &o) {
  const size_t signature = body.open_nested(kAttrSignature);
  for (const auto &m : o.methods) {
    const size_t table = body.open(m.first, false);
    for (const auto &[name, type] : m.second.second) body.add_int32(name, static_cast<int32_t>(type));
    body.close(table);
  }
  body.close(signature);
}

void Server::describe(Client &c, uint16_t seq, uint32_t peer, const Object &o) {
  Blob body;
  body.put_string(kAttrObjPath, o.path);
  body.put_u32(kAttrObjId, o.id);
  body.put_u32(kAttrObjType, o.id);
  put_signature(body, o);
  c.queue(kDataMsg, seq, peer, body);
}

// Exact, by a prefix ending in '*', or every object when no path is given, in path order.
void Server::lookup(Client &c, uint16_t seq, uint32_t peer, const char *path) {
  std::vector<const Object *> sorted;
  for (const Object &o : objects_) sorted.push_back(&o);
  std::sort(sorted.begin(), sorted.end(), [](const Object *a, const Object *b) { return a->path < b->path; });
  if (path != nullptr && path[0] == '\0') return c.status(seq, peer, kInvalidArgument);
  const size_t len = path != nullptr ? std::strlen(path) : 0;
  const bool prefix = len > 0 && path[len - 1] == '*';
  bool found = false;
  for (const Object *o : sorted) {
    const bool match = path == nullptr || (prefix ? o->path.compare(0, len - 1, path, len - 1) == 0 : o->path == path);
    if (!match) continue;
    describe(c, seq, peer, *o);
    found = true;
  }
  c.status(seq, peer, found || path == nullptr ? kOk : kNotFound);
}

// -1 when the call went to a worker, which answers later; otherwise the status to answer now.
int Server::invoke(Client &c, uint16_t seq, uint32_t peer, const uint8_t *data, size_t len) {
  Attr attrs[kAttrCount];
  parse_message(data, len, attrs);
  const Attr &id = attrs[kAttrObjId], &method = attrs[kAttrMethod], &args = attrs[kAttrData];
  if (id.at == nullptr || method.at == nullptr) return kInvalidArgument;
  const Object *object = nullptr;
  for (const Object &o : objects_)
    if (o.id == id.u32()) object = &o;
  if (object == nullptr) return kNotFound;
  const Method *handler = nullptr;
  for (const auto &m : object->methods)
    if (m.first == reinterpret_cast<const char *>(method.data())) handler = &m.second.first;
  if (handler == nullptr) return kMethodNotFound;
  if (args.at == nullptr) return kInvalidArgument;  // the firmware's library refuses a call without data
  Job job{c.id,       seq,     published_ ? peer : object->id,
          object->id, handler, std::string(reinterpret_cast<const char *>(args.data()), args.len()),
          0,          {}};
  if (std::find(quick_.begin(), quick_.end(), std::make_pair(object->path, std::string(job_method_name(method)))) !=
      quick_.end()) {
    run_method(job);
    answer(c, job);
    return -1;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    todo_.push_back(std::move(job));
  }
  ready_.notify_one();
  return -1;
}

void Server::handle(Client &c, uint8_t type, uint16_t seq, uint32_t peer, const uint8_t *data, size_t len) {
  Attr attrs[kAttrCount];
  switch (type) {
    case kPing: {  // answered with its own body, as the bus daemon answers it
      Blob body;
      body.append(std::string_view(reinterpret_cast<const char *>(data), len));
      c.queue(kDataMsg, seq, peer, body);
      return;
    }
    case kLookup:
      parse_message(data, len, attrs);
      return lookup(
          c, seq, peer,
          attrs[kAttrObjPath].at != nullptr ? reinterpret_cast<const char *>(attrs[kAttrObjPath].data()) : nullptr);
    case kInvoke: {
      const int status = invoke(c, seq, peer, data, len);
      if (status < 0) return;
      // The bus daemon forwards an owner's answer only when it names the object.
      parse_message(data, len, attrs);
      Blob body;
      body.put_u32(kAttrStatus, static_cast<uint32_t>(status));
      if (attrs[kAttrObjId].at != nullptr) body.put_u32(kAttrObjId, attrs[kAttrObjId].u32());
      c.queue(kStatusMsg, seq, peer, body);
      return;
    }
    case kStatusMsg:
    case kDataMsg:
      return;  // answers to no request of ours
    default:
      return c.status(seq, peer, kInvalidCommand);
  }
}

void Server::worker() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return stopping_ || !todo_.empty(); });
    if (todo_.empty()) return;
    Job job = std::move(todo_.front());
    todo_.pop_front();
    lock.unlock();
    run_method(job);
    lock.lock();
    done_.push_back(std::move(job));
    const char byte = 0;
    (void)!write(wake_[1], &byte, 1);
  }
}

// Answers finished calls whose caller is still connected: data first, then the status.
void Server::deliver(std::vector<std::unique_ptr<Client>> &clients) {
  std::deque<Job> done;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    done.swap(done_);
  }
  for (Job &job : done)
    for (auto &c : clients)
      if (c->id == job.client) answer(*c, job);
}

// Data first, then the status.
void Server::answer(Client &c, Job &job) {
  if (job.status == kOk && job.reply.with_data) {
    Blob body;
    body.put_u32(kAttrObjId, job.object);
    body.put_raw(kAttrData, job.reply.data.payload());
    // Data larger than a message may be is no answer the caller can have: a failed call.
    if (body.fits())
      c.queue(kDataMsg, job.seq, job.peer, body);
    else
      job.status = kUnknownError;
  }
  Blob body;
  body.put_u32(kAttrStatus, static_cast<uint32_t>(job.status));
  body.put_u32(kAttrObjId, job.object);
  c.queue(kStatusMsg, job.seq, job.peer, body);
}

}  // namespace tq::bus
