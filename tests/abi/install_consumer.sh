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
libdir=$(find "$prefix" -name 'libtq-utils.so' -printf '%h\n' | head -n 1)
pcdir=$libdir/pkgconfig

# pkg-config: the .pc holds the configured prefix, so point it at the staging folder.
cflags=$(PKG_CONFIG_PATH=$pcdir pkg-config --define-variable=prefix="$prefix" --cflags tq-utils)
libs=$(PKG_CONFIG_PATH=$pcdir pkg-config --define-variable=prefix="$prefix" --libs tq-utils)
# shellcheck disable=SC2086
"$compiler" -std=c99 -Wall -Werror $cflags "$src/tests/abi/consumer.c" $libs -o "$work/by-pkg-config"
test "$(LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} "$@" "$work/by-pkg-config")" = "parameter missing"

cmake -S "$src/tests/abi/consumer" -B "$work/cm" -DCMAKE_PREFIX_PATH="$prefix" \
  ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} >/dev/null
cmake --build "$work/cm" >/dev/null
test "$(LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} "$@" "$work/cm/consumer")" = "parameter missing"
echo "consumer built through pkg-config and find_package"
