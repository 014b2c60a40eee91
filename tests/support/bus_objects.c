/* The bus tests' own objects, registered through libubus on the socket given first; prints "ready"
 * once registered and appends "object method {arguments}" to the log file given second for every
 * invoke, before answering. The third argument sets network.reload: "quick", "slow" (answers after
 * 100 ms) or "absent".
 *
 * test: echo (its arguments back), nodata (nothing), status {"code": N} (status N, no data),
 * partial ({"partial":1}, then status 9),
 * slow {"ms": N} ({"late":1} after N ms, 300 by default, deferred so the bus keeps serving), deep
 * {"depth": N} (an array nested N levels), full (empty tables filling a message to near 1 MiB),
 * huge {"bytes": N} (one string of N bytes). network: reload, status. */
#include <libubox/blobmsg_json.h>
#include <libubox/uloop.h>
#include <libubus.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

static struct ubus_context *ctx;
static struct blob_buf out;
static FILE *log_file;
static int reload_delay_ms;

enum { ARG_CODE, ARG_MS, ARG_DEPTH, ARG_BYTES, ARG_COUNT };
static const struct blobmsg_policy policy[ARG_COUNT] = {
    [ARG_CODE] = {.name = "code", .type = BLOBMSG_TYPE_INT32},
    [ARG_MS] = {.name = "ms", .type = BLOBMSG_TYPE_INT32},
    [ARG_DEPTH] = {.name = "depth", .type = BLOBMSG_TYPE_INT32},
    [ARG_BYTES] = {.name = "bytes", .type = BLOBMSG_TYPE_INT32},
};

static int arg(struct blob_attr *msg, int which, int fallback) {
  struct blob_attr *tb[ARG_COUNT];
  blobmsg_parse(policy, ARG_COUNT, tb, blob_data(msg), blob_len(msg));
  return tb[which] ? (int)blobmsg_get_u32(tb[which]) : fallback;
}

struct late {
  struct uloop_timeout timer;
  struct ubus_request_data req;
  int with_data;
};

static void answer_late(struct uloop_timeout *t) {
  struct late *l = (struct late *)t;
  if (l->with_data) {
    blob_buf_init(&out, 0);
    blobmsg_add_u32(&out, "late", 1);
    ubus_send_reply(ctx, &l->req, out.head);
  }
  ubus_complete_deferred_request(ctx, &l->req, 0);
  free(l);
}

static int defer(struct ubus_context *c, struct ubus_request_data *req, int ms, int with_data) {
  struct late *l = calloc(1, sizeof *l);
  if (l == NULL) return UBUS_STATUS_NO_MEMORY;
  ubus_defer_request(c, req, &l->req);
  l->with_data = with_data;
  l->timer.cb = answer_late;
  uloop_timeout_set(&l->timer, ms);
  return 0;
}

static int reply(struct ubus_context *c, struct ubus_request_data *req) { return ubus_send_reply(c, req, out.head); }

static int test_method(struct ubus_context *c, struct ubus_object *o, struct ubus_request_data *req, const char *m,
                       struct blob_attr *msg) {
  char *text = blobmsg_format_json(msg, true);
  fprintf(log_file, "%s %s %s\n", o->name, m, text ? text : "?");
  fflush(log_file);
  free(text);
  if (strcmp(m, "echo") == 0) return ubus_send_reply(c, req, msg);
  if (strcmp(m, "status") == 0) return arg(msg, ARG_CODE, 0);
  if (strcmp(m, "partial") == 0) {
    blob_buf_init(&out, 0);
    blobmsg_add_u32(&out, "partial", 1);
    ubus_send_reply(c, req, out.head);
    return UBUS_STATUS_UNKNOWN_ERROR;
  }
  if (strcmp(m, "slow") == 0) return defer(c, req, arg(msg, ARG_MS, 300), 1);
  blob_buf_init(&out, 0);
  if (strcmp(m, "deep") == 0) {
    static void *open[4096];
    const int depth = arg(msg, ARG_DEPTH, 1) < 4096 ? arg(msg, ARG_DEPTH, 1) : 4096;
    for (int i = 0; i < depth; ++i) open[i] = blobmsg_open_array(&out, i == 0 ? "a" : NULL);
    for (int i = depth - 1; i >= 0; --i) blobmsg_close_array(&out, open[i]);
    return reply(c, req);
  }
  if (strcmp(m, "full") == 0) {
    blob_buf_grow(&out, 1 << 20);                    /* libubox grows a buffer 256 bytes at a time */
    while (blob_pad_len(out.head) + 64 < (1u << 20)) /* ubusd takes no more */
      blobmsg_close_table(&out, blobmsg_open_table(&out, ""));
    return reply(c, req);
  }
  if (strcmp(m, "huge") == 0) {
    const int bytes = arg(msg, ARG_BYTES, 0);
    char *pad = malloc((size_t)bytes + 1);
    if (pad == NULL) return UBUS_STATUS_NO_MEMORY;
    memset(pad, 'x', (size_t)bytes);
    pad[bytes] = 0;
    blobmsg_add_string(&out, "pad", pad);
    free(pad);
    return reply(c, req);
  }
  if (strcmp(m, "reload") == 0 && reload_delay_ms > 0) return defer(c, req, reload_delay_ms, 0);
  return 0; /* nodata, reload, status of network */
}

static const struct ubus_method test_methods[] = {
    UBUS_METHOD_NOARG("echo", test_method),     UBUS_METHOD_NOARG("nodata", test_method),
    UBUS_METHOD("status", test_method, policy), UBUS_METHOD("slow", test_method, policy),
    UBUS_METHOD("deep", test_method, policy),   UBUS_METHOD_NOARG("full", test_method),
    UBUS_METHOD("huge", test_method, policy),   UBUS_METHOD_NOARG("partial", test_method),
};
static struct ubus_object_type test_type = UBUS_OBJECT_TYPE("test", test_methods);
static struct ubus_object test_object = {
    .name = "test", .type = &test_type, .methods = test_methods, .n_methods = ARRAY_SIZE(test_methods)};

static const struct ubus_method network_methods[] = {
    UBUS_METHOD_NOARG("status", test_method),
    UBUS_METHOD_NOARG("reload", test_method),
};
static struct ubus_object_type network_type = UBUS_OBJECT_TYPE("network", network_methods);
static struct ubus_object network_object = {
    .name = "network", .type = &network_type, .methods = network_methods, .n_methods = 2};

static void say_ready(struct uloop_timeout *t) {
  (void)t;
  printf("ready\n");
  fflush(stdout);
}

int main(int argc, char **argv) {
  if (argc != 4) return 2;
  /* A crashed test takes its objects along. */
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) return 1;
  log_file = fopen(argv[2], "a");
  if (log_file == NULL) return 1;
  if (strcmp(argv[3], "slow") == 0) reload_delay_ms = 100;
  if (strcmp(argv[3], "absent") == 0) network_object.n_methods = 1;
  uloop_init();
  ctx = ubus_connect(argv[1]);
  if (ctx == NULL) return 1;
  ubus_add_uloop(ctx);
  if (ubus_add_object(ctx, &test_object) != 0 || ubus_add_object(ctx, &network_object) != 0) return 1;
  /* Said from inside the loop: uloop_run forgets a SIGTERM that arrived before it started, so a
     test that stops the objects at once would wait for ever. */
  struct uloop_timeout ready = {.cb = say_ready};
  uloop_timeout_set(&ready, 0);
  uloop_run();
  ubus_free(ctx);
  return 0;
}
