#!/bin/sh
# usage: json_binding_names.sh LIBRARY
# The library loads jansson when it first screens a value, so it neither needs it at start nor
# binds any of its json_* names: each would go to json-c's function of that name wherever json-c
# was loaded first and the loader ignores symbol versions.
set -eu
lib=$1
if readelf -d "$lib" | grep -q 'NEEDED.*\[libjansson\.so'; then
  echo "$lib needs libjansson at start" >&2
  exit 1
fi
bound=$(readelf --dyn-syms -W "$lib" | awk '$7 == "UND" && $8 ~ /^json_/ { print $8 }')
if [ -n "$bound" ]; then
  echo "$lib binds jansson's names:" $bound >&2
  exit 1
fi
echo "jansson not needed at start, none of its names bound"
