#!/bin/sh
# usage: check_exports.sh LIBRARY EXPORT-LIST
set -eu
lib=$1
list=$2
actual=$(mktemp)
expected=$(mktemp)
trap 'rm -f "$actual" "$expected"' EXIT
# Global names only: musl's crti.o leaves _init and _fini in .dynsym as LOCAL symbols.
nm -D --defined-only -g "$lib" | awk '{print $NF}' | sed 's/@.*//' | grep -v '^TQ_UTILS_1$' | sort -u > "$actual"
sort -u "$list" > "$expected"
if ! diff -u "$expected" "$actual"; then
  echo "exported symbols differ from the export list (- missing, + stray)" >&2
  exit 1
fi
echo "$(wc -l < "$actual") symbols exported, as listed"
