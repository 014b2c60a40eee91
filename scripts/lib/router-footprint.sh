# usage: sh scripts/lib/router-footprint.sh TOOL-PREFIX BUILD STAGING-LIB
# What an image pays for the package beside OpenWrt's own C libraries of the same toolchain:
# stripped sizes, and the libraries each one needs (readelf -d). TOOL-PREFIX names the binutils
# (mipsel-linux-musl-, say).
set -eu
tools=$1 build=$2 staging_lib=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
row() {
  name=$1 file=$2
  "${tools}strip" -o "$work/$name" "$file"
  needed=$("${tools}readelf" -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
  printf '%-20s %8d  %s\n' "$name" "$(wc -c <"$work/$name")" "${needed% }"
}
printf '%-20s %8s  %s\n' file "stripped" "needs"
row libtq-utils.so.1 "$build/src/libtq-utils.so.1"
row tqutil "$build/tools/tqutil/tqutil"
for lib in libubox.so libubus.so libuci.so libblobmsg_json.so; do
  row "$lib" "$(readlink -f "$staging_lib/$lib")"
done
