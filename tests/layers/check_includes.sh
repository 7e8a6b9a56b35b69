#!/usr/bin/env bash
# Checks the include rules of the layers on a source tree:
#  - the layers, lowest first, are platform, foundation, base_ui, folvane_ui, host; a file may
#    include headers of its own layer and of the layers below it, never of one above;
#  - only platform/ includes POSIX or X11 headers (the list is FORBIDDEN below).
# tests/ and bench/ are outside both rules: they are no layer, and they need POSIX to build
# their fixtures (permissions, descriptors, child processes).
#   check_includes.sh [SOURCE_ROOT]   exit 0 when clean, 1 with one line per fault
set -euo pipefail
ROOT=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
LAYERS=(platform foundation base_ui folvane_ui host)

# POSIX and X11 headers, by name (an extended regular expression, without the brackets).
FORBIDDEN='unistd\.h|fcntl\.h|pthread\.h|poll\.h|dirent\.h|dlfcn\.h|spawn\.h|pwd\.h|grp\.h'
FORBIDDEN+='|termios\.h|semaphore\.h|sched\.h|mqueue\.h|syslog\.h|libgen\.h|fnmatch\.h|glob\.h'
FORBIDDEN+='|wordexp\.h|utime\.h|utmp\.h|mntent\.h|netdb\.h|ifaddrs\.h|strings\.h|sys/.*'
FORBIDDEN+='|netinet/.*|arpa/.*|linux/.*|X11/.*|xcb/.*'

rank_of() { # layer name -> its position, or nothing
  local i
  for i in "${!LAYERS[@]}"; do
    [ "${LAYERS[$i]}" = "$1" ] && { echo "$i"; return; }
  done
}

# The layer a quoted include belongs to: its first path part when that names a layer, else the
# layer whose folder holds the header (beside the includer first), else none (not ours).
layer_of_include() { # includer-dir header
  local dir=$1 header=$2 first=${2%%/*} layer
  if [ "$first" != "$header" ] && [ -n "$(rank_of "$first")" ]; then echo "$first"; return; fi
  if [ -f "$ROOT/$dir/$header" ]; then echo "${dir%%/*}"; return; fi
  for layer in "${LAYERS[@]}"; do
    if [ -n "$(find "$ROOT/$layer" -path "*/$header" -print -quit 2>/dev/null)" ]; then
      echo "$layer"; return
    fi
  done
}

INCLUDE_RE='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'

faults=0
fault() { echo "check_includes: $*" >&2; faults=$((faults + 1)); }

for layer in "${LAYERS[@]}"; do
  [ -d "$ROOT/$layer" ] || continue
  rank=$(rank_of "$layer")
  while IFS= read -r -d '' file; do
    rel=${file#"$ROOT"/}
    n=0
    while IFS= read -r line; do
      n=$((n + 1))
      [[ $line =~ $INCLUDE_RE ]] || continue
      kind=${BASH_REMATCH[1]} header=${BASH_REMATCH[2]}
      if [ "$kind" = "<" ]; then
        if [ "$layer" != platform ] && [[ $header =~ ^($FORBIDDEN)$ ]]; then
          fault "$rel:$n: <$header> is a POSIX/X11 header; only platform/ includes those"
        fi
        continue
      fi
      target=$(layer_of_include "$(dirname "$rel")" "$header")
      [ -n "$target" ] || continue
      if [ "$(rank_of "$target")" -gt "$rank" ]; then
        fault "$rel:$n: \"$header\" is in $target/, above $layer/"
      fi
    done <"$file"
  done < <(find "$ROOT/$layer" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) -print0)
done

if [ "$faults" -ne 0 ]; then
  echo "check_includes: $faults fault(s) in $ROOT" >&2
  exit 1
fi
echo "check_includes: $ROOT keeps the layers and the POSIX/X11 rule"
