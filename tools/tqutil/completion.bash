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

# Folders on the way to a board: a board itself, or a folder that holds folders (so a folder of
# stand-in tools is not offered).
_tqutil_board_folders() {
  local d
  while IFS= read -r d; do
    if [ -d "$d/proc/tq-hw-info" ] || [ -n "$(find -L "$d" -mindepth 1 -maxdepth 1 -type d -print -quit 2>/dev/null)" ]; then
      printf '%s\n' "$d"
    fi
  done < <(compgen -d -- "$1")
}

_tqutil_files() {
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -f -- "$1"))
}

_tqutil() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local tool=${COMP_WORDS[0]} root= i=1 cmd= at
  command -v "$tool" >/dev/null 2>&1 || tool=tqutil
  COMPREPLY=()
  while [ "$i" -lt "$COMP_CWORD" ]; do
    case ${COMP_WORDS[i]} in
      --root)
        # bash splits --root=DIR at the "=" into three words
        if [ "${COMP_WORDS[i + 1]}" = "=" ]; then
          root=${COMP_WORDS[i + 2]}; i=$((i + 3))
        else
          root=${COMP_WORDS[i + 1]}; i=$((i + 2))
        fi ;;
      -*) i=$((i + 1)) ;;
      *) cmd=${COMP_WORDS[i]}; break ;;
    esac
  done
  if [ "$prev" = --root ] || { [ "$prev" = "=" ] && [ "${COMP_WORDS[COMP_CWORD - 2]}" = --root ]; }; then
    compopt -o filenames 2>/dev/null  # folders then end in a slash, so the next tab walks down
    COMPREPLY=($(_tqutil_board_folders "$cur"))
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
  if [ "$cmd" = exec ]; then
    # The first word after exec and an optional "--" is the program; the rest are its arguments.
    local first=$((i + 1))
    [ "${COMP_WORDS[first]}" = "--" ] && [ "$first" -lt "$COMP_CWORD" ] && first=$((first + 1))
    if [ "$COMP_CWORD" -eq "$first" ]; then
      if [[ $cur == -* && $first -eq $((i + 1)) ]]; then
        COMPREPLY=($(compgen -W "-- -h --help" -- "$cur"))
      else
        COMPREPLY=($(compgen -c -- "$cur"))
      fi
    else
      _tqutil_files "$cur"
    fi
    return
  fi
  if [[ $cur == -* ]]; then
    local opts="-h --help"
    "$tool" "$cmd" -h 2>/dev/null | head -n 1 | grep -q -- '\[--json\]' && opts="$opts --json"
    case $cmd:${COMP_WORDS[i + 1]} in
      info:*) opts="$opts --esim" ;;
      awg:*) opts="$opts --report" ;;
      bus:serve) opts="$opts --system" ;;
      bus:*) opts="$opts -s -t" ;;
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
    net:2)
      # ip and ifstats ask this machine's interfaces; gateway and dns read the board's files
      case ${COMP_WORDS[i + 1]} in
        ip | ifstats) words=$(_tqutil_interfaces "") ;;
        gateway | dns) words=$(_tqutil_interfaces "${root:-}") ;;
      esac ;;
    check:1) words="ip mask subnet allowip port" ;;
    awg:1) words="check" ;;
    config:1) words="get" ;;
    bus:1) words="serve publish call list" ;;
    base64:1) words="encode decode" ;;
    awg:* | screen:1 | md5sum:*) _tqutil_files "$cur"; return ;;
    *) return ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}

complete -F _tqutil tqutil
