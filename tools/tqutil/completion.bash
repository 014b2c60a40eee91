# bash completion for tqutil. Commands and get's names come from tqutil's own help, so they
# never drift from the tool.

_tqutil_names() {
  # "  values: a b", "  capabilities: c d", continued on lines of more indent
  "$1" get -h 2>/dev/null | awk '
    /^  [a-z]+:/ { section = $1; sub(":", "", section); first = 2 }
    /^     / { first = 1 }
    section != "" && /^  / {
      for (i = first; i <= NF; i++) {
        if (!seen[$i]++) print $i
        if (section != "values") print section "." $i
      }
    }'
}

_tqutil_interfaces() {
  local root=$1 d
  for d in "$root"/sys/class/net/*; do
    [ -e "$d" ] && printf '%s\n' "${d##*/}"
  done
}

_tqutil() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local tool=${COMP_WORDS[0]} root= i=1 cmd= at
  command -v "$tool" >/dev/null 2>&1 || tool=tqutil
  COMPREPLY=()
  while [ "$i" -lt "$COMP_CWORD" ]; do
    case ${COMP_WORDS[i]} in
      --root) root=${COMP_WORDS[i + 1]}; i=$((i + 2)) ;;
      -*) i=$((i + 1)) ;;
      *) cmd=${COMP_WORDS[i]}; break ;;
    esac
  done
  if [ "$prev" = --root ]; then
    COMPREPLY=($(compgen -d -- "$cur"))
    return
  fi
  if [ -z "$cmd" ]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "-q -v --root -h --help --version" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$("$tool" --help 2>/dev/null | awk '/^commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }')" -- "$cur"))
    fi
    return
  fi
  at=$((COMP_CWORD - i))  # 1: the command's first argument
  if [[ $cur == -* && $cmd != exec ]]; then
    local opts="-h --help"
    "$tool" "$cmd" -h 2>/dev/null | head -n 1 | grep -q -- '\[--json\]' && opts="$opts --json"
    case $cmd in
      info) opts="$opts --esim" ;;
      awg) opts="$opts --report" ;;
    esac
    COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    return
  fi
  local words=
  case $cmd:$at in
    get:1) words=$(_tqutil_names "$tool") ;;
    cable:1 | port:1) words="wan secondwan usbwan" ;;
    network:1) words="reload restart" ;;
    net:1) words="status public-ip ip gateway ifstats dns" ;;
    net:2) words=$(_tqutil_interfaces "${root:-}") ;;
    check:1) words="ip mask subnet allowip port" ;;
    awg:1) words="check" ;;
    bus:1) words="serve" ;;
    base64:1) words="encode decode" ;;
    exec:1) COMPREPLY=($(compgen -c -- "$cur")); return ;;
    awg:* | screen:1 | md5sum:* | exec:*) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    *) return ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}

complete -F _tqutil tqutil
