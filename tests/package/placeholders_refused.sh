#!/bin/sh
# usage: placeholders_refused.sh SOURCE-DIR [PREFIX-PATH]
# Configures package builds: each missing or placeholder setting stops CMake with its name; real
# addresses configure. PREFIX-PATH is where the OpenWrt libraries are found.
set -eu
src=$1
prefixes=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
server=-DTQ_FIRMWARE_SERVER=https://fw.corp.test
echo="-DTQ_ECHO_ENDPOINTS=ip.corp.test/ip;api.ipify.org;icanhazip.com;ifconfig.me/ip"
n=0
configure() {
  n=$((n + 1))
  cmake -S "$src" -B "$work/b$n" "-DCMAKE_PREFIX_PATH=$prefixes" -DTQ_PACKAGE_BUILD=ON -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_BENCH=OFF "$@" \
    >"$work/log" 2>&1
}
# expected word in the complaint | options
while IFS='|' read -r word a b; do
  if configure $a "$b"; then
    echo "package build configured with $a $b" >&2
    exit 1
  fi
  grep -q "$word" "$work/log" || { cat "$work/log" >&2; echo "complaint does not name $word" >&2; exit 1; }
done <<EOT
TQ_FIRMWARE_SERVER|-DTQ_BUILD_BENCH=OFF|$echo
TQ_ECHO_ENDPOINTS|$server|-DTQ_BUILD_BENCH=OFF
TQ_FIRMWARE_SERVER|-DTQ_FIRMWARE_SERVER=https://firmware.tq-utils.example|$echo
TQ_ECHO_ENDPOINTS|$server|-DTQ_ECHO_ENDPOINTS=ip.tq-utils.example/ip;api.ipify.org;icanhazip.com;ifconfig.me/ip
TQ_FIRMWARE_SERVER|-DTQ_FIRMWARE_SERVER=|$echo
EOT
configure "$server" "$echo" || { cat "$work/log" >&2; echo "real addresses refused" >&2; exit 1; }
echo "placeholders refused, real addresses configure"
