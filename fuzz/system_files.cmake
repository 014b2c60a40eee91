# Kernel tables, resolver, flash, uevent, uptime and hardware files under a root: scripts/fuzz system_files_fuzz SECONDS
tq_fuzz_target(system_files_fuzz ${CMAKE_CURRENT_LIST_DIR}/system_files_fuzz.cpp)
