#include <tq-utils.h>

#include "bus/bus_client.h"

extern "C" int tq_ubus_call(const char *path, const char *method, int timeout, char **reply) noexcept {
  return tq::bus::invoke(path, method, nullptr, timeout, reply);
}

extern "C" int tq_ubus_par_call(const char *path, const char *method, const char *json, int timeout,
                                char **reply) noexcept {
  return tq::bus::invoke(path, method, json, timeout, reply);
}
