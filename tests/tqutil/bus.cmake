# The bus subcommands are tested against OpenWrt's ubusd and ubus CLI (TQ_UBUSD, TQ_UBUS_CLI).
