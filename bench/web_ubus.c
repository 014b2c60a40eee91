/*
 * Wraps a libubus connection and a reusable argument buffer in one handle. A call looks the object
 * up by name, turns the JSON text into a message, and blocks in ubus_invoke while keep_reply
 * writes the answer to the caller's buffer.
 */
#include "web_ubus.h"

#include <libubox/blobmsg_json.h>
#include <libubus.h>
#include <stdlib.h>
#include <string.h>

struct web_ubus {
  struct ubus_context *ctx;
  struct blob_buf args;
};

struct reply {
  char *out;
  size_t size;
};

struct web_ubus *web_ubus_connect(const char *socket_path) {
  /* Zeroed, so that web_ubus_free can release args even if no call ever set it up. */
  struct web_ubus *bus = calloc(1, sizeof *bus);
  if (bus == NULL) return NULL;
  bus->ctx = ubus_connect(socket_path);
  if (bus->ctx == NULL) {
    free(bus);
    return NULL;
  }
  return bus;
}

static void keep_reply(struct ubus_request *req, int type, struct blob_attr *msg) {
  (void)type;
  struct reply *r = req->priv;
  char *text = msg != NULL ? blobmsg_format_json(msg, true) : NULL;
  /* With size 0, size - 1 would wrap round to a huge length. */
  if (text != NULL && r->size > 0) {
    strncpy(r->out, text, r->size - 1);
    r->out[r->size - 1] = '\0';
  }
  free(text);
}

int web_ubus_call(struct web_ubus *bus, const char *object, const char *method, const char *json, char *out,
                  size_t size) {
  uint32_t id;
  int status = ubus_lookup_id(bus->ctx, object, &id);
  if (status != 0) return status;
  blob_buf_init(&bus->args, 0);
  if (!blobmsg_add_json_from_string(&bus->args, json)) return UBUS_STATUS_INVALID_ARGUMENT;
  struct reply r = {out, size};
  /* Leaves an empty string if no reply data arrives. */
  if (size > 0) out[0] = '\0';
  return ubus_invoke(bus->ctx, id, method, bus->args.head, keep_reply, &r, 5000);
}

void web_ubus_free(struct web_ubus *bus) {
  if (bus == NULL) return;
  blob_buf_free(&bus->args);
  ubus_free(bus->ctx);
  free(bus);
}
