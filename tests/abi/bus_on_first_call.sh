#!/bin/sh
# usage: bus_on_first_call.sh LIBRARY
# The bus libraries are loaded on the first bus call: the library needs none of them at start and
# binds none of their names, inline helpers' callees included.
set -eu
lib=$1
needed=$(readelf -d "$lib" | grep -o 'NEEDED.*\[lib\(ubus\|ubox\|blobmsg_json\|json-c\)\.so[^]]*\]' || true)
if [ -n "$needed" ]; then
  echo "$lib needs at start:" $needed >&2
  exit 1
fi
bound=$(readelf --dyn-syms -W "$lib" | awk '$7 == "UND" && $8 ~ /^(ubus_|blob_|blobmsg_|uloop_|json_object)/ { print $8 }')
if [ -n "$bound" ]; then
  echo "$lib binds the bus libraries' names:" $bound >&2
  exit 1
fi
echo "no bus library needed at start, none of their names bound"
