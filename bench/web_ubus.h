// libubus calls for the web benchmark, from C (libubus's headers are C only).
#ifndef TQ_BENCH_WEB_UBUS_H
#define TQ_BENCH_WEB_UBUS_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

struct web_ubus;
struct web_ubus *web_ubus_connect(const char *socket_path);
// One call with JSON arguments; the reply as JSON text in out (cut to size). 0 or ubus's status.
int web_ubus_call(struct web_ubus *bus, const char *object, const char *method, const char *json, char *out,
                  size_t size);
void web_ubus_free(struct web_ubus *bus);

#ifdef __cplusplus
}
#endif
#endif
