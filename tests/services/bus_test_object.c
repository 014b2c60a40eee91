/* The interop tests' object on the firmware's bus: registered through libubus on the socket given
 * as the only argument; prints "ready" once registered. echo answers its arguments, nodata nothing,
 * bad status 2, slow {"late":1} after 300 ms (deferred, so the bus keeps serving), deep an array
 * nested {"depth": N} levels. */
#include <libubox/uloop.h>
#include <libubus.h>
#include <stdio.h>

/* Global because the timer callback is handed only its timer, yet needs the connection to reply. */
static struct ubus_context *ctx;
/* Shared by answer_late and deep. Handlers and timers run one at a time on the uloop, and each
   user initialises the buffer before filling it. */
static struct blob_buf out;

static int echo(struct ubus_context *c, struct ubus_object *o, struct ubus_request_data *req, const char *m,
                struct blob_attr *msg) {
  (void)o, (void)m;
  ubus_send_reply(c, req, msg);
  return 0;
}

static int nodata(struct ubus_context *c, struct ubus_object *o, struct ubus_request_data *req, const char *m,
                  struct blob_attr *msg) {
  (void)c, (void)o, (void)req, (void)m, (void)msg;
  /* Returning 0 without sending a reply makes a successful call that carries no data. */
  return 0;
}

static int bad(struct ubus_context *c, struct ubus_object *o, struct ubus_request_data *req, const char *m,
               struct blob_attr *msg) {
  (void)c, (void)o, (void)req, (void)m, (void)msg;
  return UBUS_STATUS_INVALID_ARGUMENT;
}

struct late {
  /* Must stay the first member: answer_late casts the timer's address back to the whole struct. */
  struct uloop_timeout timer;
  struct ubus_request_data req;
  int busy;
};
static struct late pending;

static void answer_late(struct uloop_timeout *t) {
  struct late *l = (struct late *)t;
  blob_buf_init(&out, 0);
  blobmsg_add_u32(&out, "late", 1);
  ubus_send_reply(ctx, &l->req, out.head);
  /* The reply goes out before the completion, which ends the request. Clearing busy afterwards
     lets the next slow call in. */
  ubus_complete_deferred_request(ctx, &l->req, 0);
  l->busy = 0;
}

static int slow(struct ubus_context *c, struct ubus_object *o, struct ubus_request_data *req, const char *m,
                struct blob_attr *msg) {
  (void)o, (void)m, (void)msg;
  /* There is one pending slot, so a second slow call during the 300 ms is turned away instead of
     overwriting the first request. */
  if (pending.busy) return UBUS_STATUS_UNKNOWN_ERROR;
  pending.busy = 1;
  /* Moves the request into pending, so returning from the handler does not finish the call;
     answer_late does that later. */
  ubus_defer_request(c, req, &pending.req);
  pending.timer.cb = answer_late;
  uloop_timeout_set(&pending.timer, 300);
  return 0;
}

static const struct blobmsg_policy depth_policy[] = {{.name = "depth", .type = BLOBMSG_TYPE_INT32}};

static int deep(struct ubus_context *c, struct ubus_object *o, struct ubus_request_data *req, const char *m,
                struct blob_attr *msg) {
  (void)o, (void)m;
  struct blob_attr *tb[1];
  blobmsg_parse(depth_policy, 1, tb, blob_data(msg), blob_len(msg));
  /* tb[0] is null when depth is absent or not a 32-bit integer; the reply then has one level. */
  const int depth = tb[0] ? (int)blobmsg_get_u32(tb[0]) : 1;
  static void *open[4096];
  blob_buf_init(&out, 0);
  /* Both loops stop at the 4096 entries of open, so as many arrays are closed as were opened. */
  for (int i = 0; i < depth && i < 4096; ++i) open[i] = blobmsg_open_array(&out, i == 0 ? "a" : NULL);
  for (int i = (depth < 4096 ? depth : 4096) - 1; i >= 0; --i) blobmsg_close_array(&out, open[i]);
  ubus_send_reply(c, req, out.head);
  return 0;
}

static const struct ubus_method methods[] = {
    UBUS_METHOD_NOARG("echo", echo), UBUS_METHOD_NOARG("nodata", nodata),     UBUS_METHOD_NOARG("bad", bad),
    UBUS_METHOD_NOARG("slow", slow), UBUS_METHOD("deep", deep, depth_policy),
};
static struct ubus_object_type type = UBUS_OBJECT_TYPE("test", methods);
/* n_methods has to match the length of the methods table. */
static struct ubus_object object = {.name = "test", .type = &type, .methods = methods, .n_methods = 5};

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  uloop_init();
  ctx = ubus_connect(argv[1]);
  if (ctx == NULL) return 1;
  ubus_add_uloop(ctx);
  if (ubus_add_object(ctx, &object) != 0) return 1;
  printf("ready\n");
  /* Output to a pipe is buffered, and the process stays in uloop_run, so without the flush the
     waiting test would not see "ready". */
  fflush(stdout);
  uloop_run();
  ubus_free(ctx);
  return 0;
}
