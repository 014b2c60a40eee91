#!/bin/sh
# usage: json_binding_names.sh LIBRARY
# The library needs jansson but binds none of its json_* names: each would go to json-c's function
# of that name wherever json-c was loaded first and the loader ignores symbol versions.
set -eu
lib=$1
readelf -d "$lib" | grep -q 'NEEDED.*\[libjansson\.so' || { echo "$lib does not need libjansson" >&2; exit 1; }
bound=$(readelf --dyn-syms -W "$lib" | awk '$7 == "UND" && $8 ~ /^json_/ { print $8 }')
if [ -n "$bound" ]; then
  echo "$lib binds jansson's names:" $bound >&2
  exit 1
fi
echo "jansson needed, none of its names bound"
