#!/bin/sh
# usage: check_exports.sh LIBRARY VERSION-NODE EXPORT-LIST
set -eu
lib=$1
node=$2
list=$3
actual=$(mktemp)
expected=$(mktemp)
trap 'rm -f "$actual" "$expected"' EXIT
# Global names of that node only: musl's crti.o leaves _init and _fini in .dynsym as LOCAL symbols.
nm -D --defined-only -g --with-symbol-versions "$lib" | awk '{print $NF}' | grep "@@\?$node\$" | sed 's/@.*//' |
  grep -v "^$node\$" | sort -u > "$actual"
sort -u "$list" > "$expected"
if ! diff -u "$expected" "$actual"; then
  echo "symbols of $node differ from its list (- missing, + stray)" >&2
  exit 1
fi
echo "$(wc -l < "$actual") symbols exported in $node, as listed"
