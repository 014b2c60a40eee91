#!/bin/sh
# usage: release.sh SOURCE-DIR OPENWRT-PREFIX
# scripts/release on a copy of the repository: a reproducible tarball without packaging/ that
# configures on its own (with the OpenWrt libraries under OPENWRT-PREFIX), and a recipe whose address
# and hash are that tarball's.
set -eu
src=$(cd "$1" && pwd)
git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout: skipped"; exit 77; }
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
# Beside no shared/ folder: OpenWrt's libraries come as from an SDK.
cmake -S "$work/unpacked/$name" -B "$work/configured" -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_BENCH=OFF \
  -DTQ_OPENWRT_BUILD=OFF -DCMAKE_PREFIX_PATH="$2" >/dev/null ||
  fail "the tarball does not configure on its own"

# Refusals: an address the recipe cannot carry, and a tree whose sources differ from HEAD.
for bad in "" "ftp://dl.corp.test" "https://dl.corp.test/a|b" "https://dl.corp.test/a&b"; do
  if "$repo/scripts/release" "$bad" "$work/bad" >/dev/null 2>&1; then fail "address '$bad' accepted"; fi
done
echo "/* uncommitted */" >> "$repo/src/shared_library.c"
if "$repo/scripts/release" "$address" "$work/bad" >/dev/null 2>&1; then
  fail "released a tree with uncommitted source changes"
fi
echo "release $name: reproducible, without packaging/, recipe matches"
