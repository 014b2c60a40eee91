# The firmware tests compare whole download addresses, origin included.
target_compile_definitions(test_platform PRIVATE TQ_FIRMWARE_SERVER="${TQ_FIRMWARE_SERVER}")
