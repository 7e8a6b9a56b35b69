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

declare -A RANK=()
for i in "${!LAYERS[@]}"; do RANK[${LAYERS[$i]}]=$i; done

# Every source file of the layers, for finding where a bare header name lives.
mapfile -d '' SOURCES < <(find "${LAYERS[@]/#/$ROOT/}" -type f \( -name '*.h' -o -name '*.hpp' \
  -o -name '*.cpp' -o -name '*.c' \) -print0 2>/dev/null)

# Sets TARGET to the layer a quoted include belongs to: its first path part when that names a
# layer, else the layer whose folder holds the header (beside the includer first), else nothing
# (not ours).
layer_of_include() { # includer-dir header
  local dir=$1 header=$2 first=${2%%/*} file
  TARGET=
  if [ "$first" != "$header" ] && [ -n "${RANK[$first]:-}" ]; then TARGET=$first; return; fi
  if [ -f "$ROOT/$dir/$header" ]; then TARGET=${dir%%/*}; return; fi
  for file in "${SOURCES[@]}"; do
    if [[ $file == */"$header" ]]; then
      file=${file#"$ROOT"/}
      TARGET=${file%%/*}
      return
    fi
  done
}

INCLUDE_RE='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'

faults=0
fault() { echo "check_includes: $*" >&2; faults=$((faults + 1)); }

for file in "${SOURCES[@]}"; do
  rel=${file#"$ROOT"/}
  layer=${rel%%/*}
  rank=${RANK[$layer]}
  n=0
  while IFS= read -r line || [ -n "$line" ]; do # the last line may lack its newline
    n=$((n + 1))
    [[ $line =~ $INCLUDE_RE ]] || continue
    kind=${BASH_REMATCH[1]} header=${BASH_REMATCH[2]}
    if [ "$kind" = "<" ]; then
      if [ "$layer" != platform ] && [[ $header =~ ^($FORBIDDEN)$ ]]; then
        fault "$rel:$n: <$header> is a POSIX/X11 header; only platform/ includes those"
      fi
      continue
    fi
    layer_of_include "${rel%/*}" "$header"
    [ -n "$TARGET" ] || continue
    if [ "${RANK[$TARGET]}" -gt "$rank" ]; then
      fault "$rel:$n: \"$header\" is in $TARGET/, above $layer/"
    fi
  done <"$file"
done

if [ "$faults" -ne 0 ]; then
  echo "check_includes: $faults fault(s) in $ROOT" >&2
  exit 1
fi
echo "check_includes: $ROOT keeps the layers and the POSIX/X11 rule"
