# The firmware server that default upgrade addresses point at: scheme and host, no trailing slash.
set(TQ_FIRMWARE_SERVER "https://firmware.tq-utils.example" CACHE STRING "Origin of the default firmware download addresses")
if(NOT TQ_FIRMWARE_SERVER MATCHES "^https?://[A-Za-z0-9.:-]+$")
  message(FATAL_ERROR "TQ_FIRMWARE_SERVER must be scheme://host[:port] without a path: '${TQ_FIRMWARE_SERVER}'")
endif()
target_compile_definitions(tq-utils PRIVATE TQ_FIRMWARE_SERVER="${TQ_FIRMWARE_SERVER}")
