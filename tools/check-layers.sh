#!/bin/sh
# Checks the library's layering: no folder under src/ includes src/api/ but
# src/api/ itself, and the folder include graph has no cycle (tsort fails on
# a loop). Prints the edges it found. Usage: check-layers.sh [source dir]
set -eu
src="${1:-$(dirname "$0")/../src}"
edges=$(cd "$src" && grep -rHo '^#include "[a-z]*/' --include='*.h' --include='*.cpp' . |
    sed 's|^\./\([a-z]*\)/[^:]*:#include "\([a-z]*\)/|\1 \2|' | awk '$1 != $2' | sort -u)
status=0
tmp=$(mktemp)
if echo "$edges" | awk '$2 == "api" { bad = 1; print "includes api/: " $1 } END { exit bad }'; then :; else status=1; fi
if ! echo "$edges" | tsort >/dev/null 2>"$tmp"; then
    status=1
fi
if [ -s "$tmp" ]; then
    cat "$tmp" >&2
    status=1
fi
rm -f "$tmp"
echo "$edges" | awk '{ print $1 " -> " $2 }'
[ "$status" -eq 0 ] && echo "layers: no folder cycle, nothing includes api/" || echo "layers: FAILED"
exit "$status"
