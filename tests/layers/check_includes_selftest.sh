#!/usr/bin/env bash
# Proves that check_includes.sh passes a clean tree and fails on each kind of bad include,
# naming the file and line: a planted fault per copy of a small temporary tree.
set -euo pipefail
CHECK=$(cd "$(dirname "$0")" && pwd)/check_includes.sh
TMP=$(mktemp -d /tmp/folvane-includes-XXXXXX)
trap 'rm -rf "$TMP"' EXIT

fail() { echo "check_includes_selftest: FAIL: $*" >&2; exit 1; }

# A clean tree: each layer includes its own and lower layers; tests/ may use POSIX.
make_tree() { # dir
  local t=$1
  mkdir -p "$t"/{platform,foundation,base_ui/utils,folvane_ui,host,tests}
  printf '#include <unistd.h>\n#include <sys/stat.h>\n#include <X11/Xlib.h>\n' >"$t/platform/files.cpp"
  printf '#include <string>\n' >"$t/platform/files.h"
  printf '#include "platform/files.h"\n#include <string>\n' >"$t/foundation/file.h"
  printf '#include "foundation/file.h"\n#include "platform/files.h"\n#include <csignal>\n' >"$t/foundation/file.cpp"
  printf '#include "foundation/file.h"\n#include <QString>\n' >"$t/base_ui/utils/commonutils.h"
  printf '#include "base_ui/utils/commonutils.h"\n' >"$t/folvane_ui/widget.h"
  printf '#include "widget.h"\n#include "base_ui/utils/commonutils.h"\n#include "widget.moc"\n' >"$t/folvane_ui/widget.cpp"
  printf '#include <QStringList>\n' >"$t/folvane_ui/interface.h"
  printf '#include "interface.h"\n#include <QApplication>\n' >"$t/host/main.cpp"
  printf '#include <unistd.h>\n#include <sys/wait.h>\n#include "folvane_ui/widget.h"\n' >"$t/tests/test_widget.cpp"
}

make_tree "$TMP/clean"
"$CHECK" "$TMP/clean" >/dev/null 2>"$TMP/clean.err" || { cat "$TMP/clean.err" >&2; fail "a clean tree failed"; }

n=0
# planted FILE LINE EXPECTED: the line goes to the end of FILE; the check must fail naming it.
planted() {
  local file=$1 line=$2 expected=$3 tree
  n=$((n + 1))
  tree=$TMP/case$n
  make_tree "$tree"
  printf '%s\n' "$line" >>"$tree/$file"
  local at
  at=$(wc -l <"$tree/$file")
  if "$CHECK" "$tree" >/dev/null 2>"$tree.err"; then
    fail "'$line' in $file passed"
  fi
  grep -qF "$file:$at: " "$tree.err" || { cat "$tree.err" >&2; fail "'$line' in $file: no fault named at $file:$at"; }
  grep -qF "$expected" "$tree.err" || { cat "$tree.err" >&2; fail "'$line' in $file: no '$expected'"; }
  [ "$(grep -c '^check_includes: .*:[0-9]*: ' "$tree.err")" = 1 ] ||
    { cat "$tree.err" >&2; fail "'$line' in $file: not exactly one fault"; }
  echo "check_includes_selftest: caught $file: $line"
}

planted foundation/file.cpp '#include "base_ui/utils/commonutils.h"' 'in base_ui/, above foundation/'
planted platform/files.h '#include "foundation/file.h"' 'in foundation/, above platform/'
planted base_ui/utils/commonutils.h '#include "folvane_ui/widget.h"' 'in folvane_ui/, above base_ui/'
planted folvane_ui/widget.h '#include "host/main.cpp"' 'in host/, above folvane_ui/'
# A bare name is found where the header lives, not taken for the includer's own layer.
planted base_ui/utils/commonutils.h '#include "widget.h"' 'in folvane_ui/, above base_ui/'
planted folvane_ui/widget.cpp '#include <unistd.h>' '<unistd.h> is a POSIX/X11 header'
planted foundation/file.cpp '#  include <sys/stat.h>' '<sys/stat.h> is a POSIX/X11 header'
planted host/main.cpp '#include <X11/Xlib.h>' '<X11/Xlib.h> is a POSIX/X11 header'
planted base_ui/utils/commonutils.h '#include <pthread.h>' '<pthread.h> is a POSIX/X11 header'
planted foundation/file.h '#include <dlfcn.h>' '<dlfcn.h> is a POSIX/X11 header'
echo "check_includes_selftest: passed"
