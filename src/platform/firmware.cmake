# The firmware server that default upgrade addresses point at (TQ_FIRMWARE_SERVER, checked in
# cmake/options.cmake).
target_compile_definitions(tq-utils PRIVATE TQ_FIRMWARE_SERVER="${TQ_FIRMWARE_SERVER}")
