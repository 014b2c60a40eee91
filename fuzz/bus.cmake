# Bus replies of any shape through the depth check, and what it lets pass through libubox's
# formatter on a small stack: scripts/fuzz reply_depth_fuzz SECONDS
tq_fuzz_target(reply_depth_fuzz ${CMAKE_CURRENT_LIST_DIR}/reply_depth_fuzz.cpp)
target_include_directories(reply_depth_fuzz SYSTEM PRIVATE ${UBUS_INCLUDE_DIR} ${BLOBMSG_JSON_INCLUDE_DIR})
