/* A plain libubus object for the web-path test and benchmark: fixed_object SOCKET OBJECT METHOD
 * JSON [METHOD JSON...] registers OBJECT on the bus at SOCKET; each METHOD answers its JSON object
 * as it is, reading nothing. Prints "ready" once registered; leaves when the bus goes. */
#include <libubox/blobmsg_json.h>
#include <libubox/uloop.h>
#include <libubus.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kMaxMethods = 16 };

static struct blob_buf replies[kMaxMethods];
static struct ubus_method methods[kMaxMethods];

static int answer(struct ubus_context *ctx, struct ubus_object *obj, struct ubus_request_data *req, const char *method,
                  struct blob_attr *msg) {
  (void)msg;
  for (int i = 0; i < obj->n_methods; ++i)
    if (strcmp(methods[i].name, method) == 0) return ubus_send_reply(ctx, req, replies[i].head);
  return UBUS_STATUS_METHOD_NOT_FOUND;
}

int main(int argc, char **argv) {
  if (argc < 5 || argc % 2 == 0 || (argc - 3) / 2 > kMaxMethods) {
    fprintf(stderr, "usage: fixed_object SOCKET OBJECT METHOD JSON [METHOD JSON...] (at most %d)\n", kMaxMethods);
    return 2;
  }
  const int n = (argc - 3) / 2;
  for (int i = 0; i < n; ++i) {
    blob_buf_init(&replies[i], 0);
    if (!blobmsg_add_json_from_string(&replies[i], argv[4 + 2 * i])) {
      fprintf(stderr, "fixed_object: %s: not a JSON object\n", argv[4 + 2 * i]);
      return 2;
    }
    methods[i].name = argv[3 + 2 * i];
    methods[i].handler = answer;
  }
  struct ubus_object_type type = {.name = argv[2], .methods = methods, .n_methods = n};
  struct ubus_object object = {.name = argv[2], .type = &type, .methods = methods, .n_methods = n};
  uloop_init();
  struct ubus_context *ctx = ubus_connect(argv[1]);
  if (ctx == NULL) {
    fprintf(stderr, "fixed_object: cannot connect to %s\n", argv[1]);
    return 1;
  }
  ubus_add_uloop(ctx);
  const int status = ubus_add_object(ctx, &object);
  if (status != 0) {
    fprintf(stderr, "fixed_object: cannot register %s: %s\n", argv[2], ubus_strerror(status));
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  uloop_run();
  ubus_free(ctx);
  uloop_done();
  for (int i = 0; i < n; ++i) blob_buf_free(&replies[i]);
  return 0;
}
