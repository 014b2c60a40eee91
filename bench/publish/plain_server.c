/* The plain libubus object server the publish benchmark compares against: one object whose get
 * answers {"model": "pk84"} from memory, as a firmware daemon's quick method would. */
#include <libubox/blobmsg.h>
#include <libubox/uloop.h>
#include <libubus.h>

static struct blob_buf reply;

static int get(struct ubus_context *ctx, struct ubus_object *obj, struct ubus_request_data *req, const char *method,
               struct blob_attr *msg) {
  (void)obj;
  (void)method;
  (void)msg;
  blob_buf_init(&reply, 0);
  blobmsg_add_string(&reply, "model", "pk84");
  return ubus_send_reply(ctx, req, reply.head);
}

static const struct blobmsg_policy name_policy[] = {{"name", BLOBMSG_TYPE_STRING}};
static struct ubus_method methods[] = {{"get", get, 0, 0, name_policy, 1}};
static struct ubus_object_type type = {"plain", 0, methods, 1};
static struct ubus_object object = {.name = "plain", .type = &type, .methods = methods, .n_methods = 1};

int main(int argc, char **argv) {
  struct ubus_context *ctx;
  if (argc != 2) return 2;
  uloop_init();
  ctx = ubus_connect(argv[1]);
  if (ctx == NULL || ubus_add_object(ctx, &object) != 0) return 1;
  ubus_add_uloop(ctx);
  uloop_run();
  ubus_free(ctx);
  return 0;
}
