#!/bin/sh
# usage: install_consumer.sh BUILD-DIR SOURCE-DIR [C-COMPILER [TOOLCHAIN-FILE [EMULATOR...]]]
# Installs the build into a staging prefix, then builds a consumer through pkg-config and through
# find_package(TqUtils) against it, and runs both (a cross build: with its compiler, under its emulator).
set -eu
build=$1
src=$2
compiler=${3:-cc}
toolchain=${4:-}
shift $(($# < 4 ? $# : 4))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libtq-utils.so' | head -n 1)")
pcdir=$libdir/pkgconfig

# pkg-config finds the staged tree from the .pc file's own place, also after the tree has moved.
moved=$work/moved
mv "$prefix" "$moved"
libdir=$moved${libdir#"$prefix"}
pcdir=$libdir/pkgconfig
staged=$(cd "$moved" && pwd -P)
named=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=prefix tq-utils)
test "$(cd "$named" && pwd -P)" = "$staged" || { echo "pkg-config names $named, not $staged" >&2; exit 1; }
cflags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags tq-utils)
libs=$(PKG_CONFIG_PATH=$pcdir pkg-config --libs tq-utils)
# The library's own dependencies, for a linker that does not read LD_LIBRARY_PATH (a cross one),
# where the linker knows the option (zig's does not, and needs none).
deps_link=
if [ -n "${LD_LIBRARY_PATH:-}" ] &&
    echo 'int main(void) { return 0; }' | "$compiler" -x c - "-Wl,-rpath-link,$LD_LIBRARY_PATH" -o "$work/probe" 2>/dev/null; then
  deps_link=-Wl,-rpath-link,$LD_LIBRARY_PATH
fi
# shellcheck disable=SC2086
"$compiler" -std=c99 -Wall -Werror $cflags "$src/tests/abi/consumer.c" $libs $deps_link -o "$work/by-pkg-config"
test "$(LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} "$@" "$work/by-pkg-config")" = "parameter missing"

cmake -S "$src/tests/abi/consumer" -B "$work/cm" -DCMAKE_PREFIX_PATH="$moved" -DCMAKE_EXE_LINKER_FLAGS="$deps_link" \
  ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} >/dev/null
cmake --build "$work/cm" >/dev/null
test "$(LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} "$@" "$work/cm/consumer")" = "parameter missing"

# tqutil with its manual page and bash completion; it finds the library beside it after the move.
test "$("$@" "$moved/bin/tqutil" --version)" = "tqutil 1.0.0"
page=$(find "$moved" -path '*/man1/tqutil.1')
test -n "$page" && test -f "$moved/share/bash-completion/completions/tqutil"
if command -v man >/dev/null 2>&1; then
  MANWIDTH=80 man -l -P cat "$page" | grep -q '^SYNOPSIS'
fi
echo "consumer built through pkg-config and find_package; tqutil, its manual page and completion installed"
