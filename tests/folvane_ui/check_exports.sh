#!/usr/bin/env bash
# Checks that the plug-in's dynamic symbol table defines exactly Get_Class and
# Release_Class, under their plain (extern "C") names.
set -euo pipefail
module=${1:?usage: check_exports.sh libFolvane.so}
[ -f "$module" ] || { echo "check_exports: $module does not exist" >&2; exit 1; }

# Defined dynamic symbols; "A" entries are version nodes, not symbols.
actual=$(nm -D --defined-only "$module" | awk '$2 != "A" { print $3 }' | sort)
expected=$(printf '%s\n' Get_Class Release_Class)
if [ "$actual" != "$expected" ]; then
  echo "check_exports: $module exports:" >&2
  printf '%s\n' "$actual" | sed 's/^/  /' >&2
  echo "check_exports: expected exactly Get_Class and Release_Class" >&2
  exit 1
fi
# Both are functions in the text section.
types=$(nm -D --defined-only "$module" | awk '$2 != "A" { print $2 }' | sort -u)
if [ "$types" != "T" ]; then
  echo "check_exports: the entry points are not plain functions (types: $types)" >&2
  exit 1
fi
echo "check_exports: $module exports exactly Get_Class and Release_Class"
