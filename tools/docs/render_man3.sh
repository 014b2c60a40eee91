#!/bin/sh
# Renders the overview and every generated family page with man -l; any warning from the formatter fails.
set -eu
dir=$1
found=0
for page in "$dir"/tq-utils.3 "$dir"/tq-utils-*.3; do
  found=1
  out=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null) || { echo "$page: man failed: $out"; exit 1; }
  [ -z "$out" ] || { echo "$page: $out"; exit 1; }
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "SYNOPSIS" || { echo "$page: no SYNOPSIS"; exit 1; }
done
[ $found = 1 ] || { echo "no pages in $dir"; exit 1; }
