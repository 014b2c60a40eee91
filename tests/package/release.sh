#!/bin/sh
# usage: release.sh SOURCE-DIR OPENWRT-PREFIX
# scripts/release on a copy of the repository: a reproducible tarball without packaging/ that builds
# on its own as the recipe builds it (with the OpenWrt libraries under OPENWRT-PREFIX), packages that
# depend on what they need, and a recipe whose address and hash are that tarball's.
set -eu
src=$(cd "$1" && pwd)
git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout: skipped"; exit 77; }
[ -e "$2/include/libubus.h" ] || { echo "no OpenWrt libraries under $2: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo
git clone -q "$src" "$repo"
# The files under test as they are in the working tree, committed in the copy.
for f in scripts/release .gitattributes LICENSE CMakeLists.txt packaging/openwrt/Makefile; do
  cp "$src/$f" "$repo/$f"
done
git -C "$repo" add -A
git -C "$repo" -c user.name=test -c user.email=test@localhost commit -q --allow-empty -m release

fail() { echo "$*" >&2; exit 1; }
address=https://dl.corp.test/libtq-utils
"$repo/scripts/release" "$address/" "$work/out1" >/dev/null
"$repo/scripts/release" "$address" "$work/out2" >/dev/null
version=$(sed -n 's/^PKG_VERSION:=//p' "$repo/packaging/openwrt/Makefile")
name=libtq-utils-$version
cmp -s "$work/out1/$name.tar.gz" "$work/out2/$name.tar.gz" || fail "two releases of one commit differ"
hash=$(sha256sum "$work/out1/$name.tar.gz" | cut -d ' ' -f 1)
makefile=$repo/packaging/openwrt/Makefile
grep -qx "PKG_HASH:=$hash" "$makefile" || fail "recipe does not carry the tarball's hash $hash"
grep -qx "PKG_SOURCE_URL:=$address" "$makefile" || fail "recipe does not carry the address $address"
python3 "$src/tests/package/check_makefile.py" "$repo" "$makefile" --released

list=$(tar -tzf "$work/out1/$name.tar.gz")
printf '%s\n' "$list" | grep -qx "$name/LICENSE" || fail "tarball lacks LICENSE"
printf '%s\n' "$list" | grep -q "^$name/src/" || fail "tarball lacks the sources"
if printf '%s\n' "$list" | grep -q "^$name/packaging"; then fail "tarball carries packaging/"; fi
mkdir "$work/unpacked"
tar -xzf "$work/out1/$name.tar.gz" -C "$work/unpacked"
# The tarball built as an SDK builds it, beside no shared/ folder: the recipe's own options, read by
# make, and those of the SDK's cmake.mk; OpenWrt's libraries from OPENWRT-PREFIX as from its staging
# folder. The SDK cross-compiles, so its libdir is lib, never Debian's multiarch folder.
sdk=$src/tests/package/sdk
recipe() {
  make -s -C "$repo/packaging/openwrt" -f Makefile TOPDIR="$sdk" INCLUDE_DIR="$sdk" \
    CONFIG_LIBTQ_UTILS_FIRMWARE_SERVER='"https://fw.corp.test"' \
    CONFIG_LIBTQ_UTILS_ECHO_ENDPOINTS='"ip.corp.test/ip api.ipify.org icanhazip.com ifconfig.me/ip"' "$@"
}
options=$(recipe cmake-options) || fail "the recipe's configure step fails"
openwrt=$2
old_ifs=$IFS
IFS='
'
# shellcheck disable=SC2086
set -- $options
IFS=$old_ifs
build=$work/build
cmake -S "$work/unpacked/$name" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_SKIP_RPATH=TRUE -DBUILD_TESTING=OFF -DCMAKE_PREFIX_PATH="$openwrt" "$@" \
  >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "the tarball does not configure as the recipe configures it"; }
cmake --build "$build" -j 4 >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "the tarball does not build"; }
DESTDIR=$work/stage cmake --install "$build" >/dev/null
recipe PKG_INSTALL_DIR="$work/stage" IDIR="$work/ipkg" install-packages || fail "the recipe's install steps fail"
for shipped in libtq-utils/usr/lib/libtq-utils.so.1 tqutil/usr/bin/tqutil tqutil/etc/init.d/tqutil; do
  [ -e "$work/ipkg/$shipped" ] || fail "the package does not ship $shipped"
done
named=$(grep -rlF "$work" "$work/ipkg" || true)
[ -z "$named" ] || fail "shipped files name the build folder: $named"
# CMAKE_INSTALL:=1 copies the installed tree into the SDK's staging folder: a libubus there would
# replace the SDK's own.
if find "$work/stage" -name 'libub*' | grep -q .; then fail "the install puts OpenWrt's libraries in staging"; fi
python3 "$src/tests/package/check_depends.py" --makefile "$makefile" \
  --lib "$work/ipkg/libtq-utils/usr/lib/libtq-utils.so.1" --tool "$work/ipkg/tqutil/usr/bin/tqutil" >/dev/null

# Refusals: an address the recipe cannot carry, and a tree whose sources differ from HEAD.
for bad in "" "ftp://dl.corp.test" "https://dl.corp.test/a|b" "https://dl.corp.test/a&b"; do
  if "$repo/scripts/release" "$bad" "$work/bad" >/dev/null 2>&1; then fail "address '$bad' accepted"; fi
done
echo "/* uncommitted */" >> "$repo/src/shared_library.c"
if "$repo/scripts/release" "$address" "$work/bad" >/dev/null 2>&1; then
  fail "released a tree with uncommitted source changes"
fi
echo "release $name: reproducible, without packaging/, builds as the recipe builds it, recipe matches"
