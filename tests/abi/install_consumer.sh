#!/bin/sh
# usage: install_consumer.sh BUILD-DIR SOURCE-DIR BUILT-DIRS DEPENDENCY-DIRS [C-COMPILER [TOOLCHAIN-FILE [EMULATOR...]]]
# Installs the build into a staging prefix and moves it, then builds a consumer through pkg-config and
# through find_package(TqUtils) against it, and runs both and tqutil with only the prefix's library
# folder on the consumer's run path (no LD_LIBRARY_PATH, no -rpath-link in a native build, where
# configure built OpenWrt's libraries). No installed text file or run path names the build folder
# or one of BUILT-DIRS (colon-separated: OpenWrt's prefixes where configure built them). DEPENDENCY-DIRS (colon-separated, may be empty) is where the library's own
# dependencies are when the tree does not carry them (an SDK's staging folder). A cross build links
# with its compiler, whose linker does not follow a library's run path, and runs under its emulator.
set -eu
build=$1
src=$2
built_dirs=$3
dependency_dirs=$4
compiler=${5:-cc}
toolchain=${6:-}
shift $(($# < 6 ? $# : 6))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libtq-utils.so' | head -n 1)")

# pkg-config finds the staged tree from the .pc file's own place, also after the tree has moved.
moved=$work/moved
mv "$prefix" "$moved"
libdir=$moved${libdir#"$prefix"}
pcdir=$libdir/pkgconfig
staged=$(cd "$moved" && pwd -P)
named=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=prefix tq-utils)
test "$(cd "$named" && pwd -P)" = "$staged" || fail "pkg-config names $named, not $staged"
cflags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags tq-utils)
libs=$(PKG_CONFIG_PATH=$pcdir pkg-config --libs tq-utils)

echo 'int main(void) { return 0; }' > "$work/plain.c"
link_dirs=$dependency_dirs
if [ -n "$toolchain" ] || [ $# -gt 0 ]; then
  link_dirs=$libdir${link_dirs:+:$link_dirs}
fi
# Where the linker knows the option (lld-based linkers may not, and need none).
deps_link=
if [ -n "$link_dirs" ] &&
    "$compiler" "$work/plain.c" "-Wl,-rpath-link,$link_dirs" -o "$work/probe" 2>/dev/null; then
  deps_link=-Wl,-rpath-link,$link_dirs
fi
run() {
  if [ -n "$dependency_dirs" ]; then
    env LD_LIBRARY_PATH="$dependency_dirs" "$@"
  else
    env -u LD_LIBRARY_PATH "$@"
  fi
}
expected="parameter missing, risk 1"

# shellcheck disable=SC2086
"$compiler" -std=c99 -pedantic -Wall -Werror $cflags "$src/tests/abi/consumer.c" $libs $deps_link "-Wl,-rpath,$libdir" \
  -o "$work/by-pkg-config"
out=$(run "$@" "$work/by-pkg-config") || fail "the consumer linked through pkg-config does not run"
test "$out" = "$expected" || fail "the consumer linked through pkg-config printed '$out'"

cmake -S "$src/tests/abi/consumer" -B "$work/cm" -DCMAKE_PREFIX_PATH="$moved" -DCMAKE_EXE_LINKER_FLAGS="$deps_link" \
  ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} >/dev/null
cmake --build "$work/cm" >/dev/null
out=$(run "$@" "$work/cm/consumer") || fail "the consumer built through find_package does not run"
test "$out" = "$expected" || fail "the consumer built through find_package printed '$out'"

# tqutil with its manual page and bash completion; it finds the library beside it after the move.
test "$(run "$@" "$moved/bin/tqutil" --version)" = "tqutil 1.0.0" || fail "the installed tqutil does not run"
page=$(find "$moved" -path '*/man1/tqutil.1')
test -n "$page" && test -f "$moved/share/bash-completion/completions/tqutil"
if command -v man >/dev/null 2>&1; then
  MANWIDTH=80 man -l -P cat "$page" | grep -q '^SYNOPSIS'
fi

# Nothing installed leads back to the build: text files, and the run paths of the ELF files. What
# the compiler puts on every program's run path by itself (a wrapper's staging folders) is the
# toolchain's, not the install's.
run_path() {
  readelf -d "$1" 2>/dev/null | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]/\1/p' | tr ':' '\n'
}
"$compiler" "$work/plain.c" -o "$work/plain"
run_path "$work/plain" > "$work/toolchain-paths"
find "$moved" -type f > "$work/installed"
while read -r file; do
  run_path "$file" | grep -vxF -f "$work/toolchain-paths" | sed "s|^|${file#"$moved"/}: |" || true
done < "$work/installed" > "$work/run-paths"
old_ifs=$IFS
IFS=:
for dir in $build $built_dirs; do
  IFS=$old_ifs
  [ -n "$dir" ] || continue
  named=$(grep -rlIF "$dir" "$moved" || true)
  [ -z "$named" ] || fail "installed files name the build folder $dir: $named"
  if grep -F "$dir" "$work/run-paths" >&2; then fail "run paths name the build folder $dir"; fi
done
IFS=$old_ifs
echo "consumer built through pkg-config and find_package and run from the moved tree alone; tqutil, its" \
  "manual page and completion installed"
