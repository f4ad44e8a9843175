#!/bin/sh
# Compares the dynamic symbols the shared library defines with the list of
# its intended exports.
set -eu
lib=$1
expected=$2
actual=$(nm -D --defined-only "$lib" | awk '{print $NF}' | LC_ALL=C sort)
want=$(LC_ALL=C sort "$expected")
if [ "$actual" != "$want" ]; then
  echo "exported symbols differ from $expected:"
  printf '%s\n' "$actual" > "${TMPDIR:-/tmp}/fcu_exports_actual.$$"
  printf '%s\n' "$want" | diff - "${TMPDIR:-/tmp}/fcu_exports_actual.$$" || true
  rm -f "${TMPDIR:-/tmp}/fcu_exports_actual.$$"
  exit 1
fi
echo "exports match ($(printf '%s\n' "$actual" | wc -l) symbols)"
