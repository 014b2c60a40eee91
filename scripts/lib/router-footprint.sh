# usage: sh scripts/lib/router-footprint.sh TOOL-PREFIX STAGING-LIB
# OpenWrt's own C libraries as the same toolchain and flags built them, beside the footprint
# report's figures: stripped size and what each needs (readelf -d). TOOL-PREFIX names the binutils
# (mipsel-linux-musl-, say).
set -eu
tools=$1 staging_lib=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "OpenWrt's C libraries, same toolchain and flags:"
for lib in libubox.so libubus.so libuci.so libblobmsg_json.so; do
  "${tools}strip" -o "$work/$lib" "$(readlink -f "$staging_lib/$lib")"
  needed=$("${tools}readelf" -d "$work/$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
  printf '%-19s %8d bytes stripped; needs %s\n' "$lib" "$(wc -c <"$work/$lib")" "${needed% }"
done
