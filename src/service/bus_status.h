// How a bus call's result is named, in the words of the firmware's ubus CLI.
#pragma once

namespace tq::service {

// The text of a bus status (ubus_strerror's), or of the library's -1: no bus or no such object.
const char *bus_status_text(int status);

}  // namespace tq::service
