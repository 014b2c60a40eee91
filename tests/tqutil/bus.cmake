# The bus subcommands are tested against OpenWrt's ubusd and ubus CLI (scripts/build-third-party
# builds them; tqutil cannot be built without them).
set(TQUTIL_OPENWRT_PREFIX "${PROJECT_SOURCE_DIR}/build/third-party" CACHE PATH "Prefix holding OpenWrt's libubus and ubusd")
set(TQ_UBUSD "${TQUTIL_OPENWRT_PREFIX}/sbin/ubusd" CACHE FILEPATH "OpenWrt's ubusd, for the bus tests")
set(TQ_UBUS_CLI "${TQUTIL_OPENWRT_PREFIX}/bin/ubus" CACHE FILEPATH "OpenWrt's ubus CLI, for the bus tests")
target_compile_definitions(tq-test-support PUBLIC TQ_UBUSD="${TQ_UBUSD}" TQ_UBUS_CLI="${TQ_UBUS_CLI}")
