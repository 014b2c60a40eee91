#include "service/bus_status.h"

extern "C" {
#include <libubus.h>
}

namespace tq::service {

// -1 is the library's: no bus answered, or it has no such object.
const char *bus_status_text(int status) {
  return status == -1 ? ubus_strerror(UBUS_STATUS_NOT_FOUND) : ubus_strerror(status);
}

}  // namespace tq::service
