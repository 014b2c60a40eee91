#!/bin/sh
# usage: loaded_on_first_use.sh LIBRARY WHAT SONAMES NAMES
# Libraries loaded on first use (WHAT, their sonames matching the extended regex SONAMES) are
# neither needed by LIBRARY at start nor bound by name (NAMES, a regex of their functions' names,
# inline helpers' callees included): a bound name would go to whatever library of that name the
# process loaded first, since the loader ignores symbol versions.
set -eu
lib=$1 what=$2 sonames=$3 names=$4
needed=$(readelf -d "$lib" | grep -oE "NEEDED.*\[($sonames)\.so[^]]*\]" || true)
if [ -n "$needed" ]; then
  echo "$lib needs at start:" $needed >&2
  exit 1
fi
bound=$(readelf --dyn-syms -W "$lib" | awk -v names="$names" '$7 == "UND" && $8 ~ names { print $8 }')
if [ -n "$bound" ]; then
  echo "$lib binds names of $what:" $bound >&2
  exit 1
fi
echo "$what not needed at start, none of their names bound"
