#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Fails when a source, header, script or CMake file of ours lacks the licence line in its first
# three lines. With --fix, adds the line where it is missing (after a "#!" line, as a comment of the
# file's own kind).
set -euo pipefail
cd "$(dirname "$0")/.."
line='SPDX-License-Identifier: Apache-2.0'
fix=0
[ "${1:-}" = --fix ] && fix=1

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files --cached --others --exclude-standard; }
else
  list() { find . \( -path './build*' -o -path ./.git \) -prune -o -type f -print | sed 's|^\./||'; }
fi
mapfile -t files < <(list | grep -E '\.(cpp|h|c|h\.in|sh|cmake|cmake\.in|pc\.in)$|(^|/)CMakeLists\.txt$|^\.ci/run$' |
  while read -r f; do [ -f "$f" ] && echo "$f"; done)

# One pass over the first three lines of every file.
mapfile -t missing < <(head -v -n 3 -- "${files[@]}" | awk -v line="$line" '
  /^==> .* <==$/ { if (name != "" && !found) print name; name = substr($0, 5, length($0) - 8); found = 0; next }
  index($0, line) { found = 1 }
  END { if (name != "" && !found) print name }')

if ((fix)); then
  for f in "${missing[@]}"; do
    case "$f" in
      *.cpp | *.h | *.c | *.h.in) comment='//' ;;
      *) comment='#' ;;
    esac
    if head -n 1 "$f" | grep -q '^#!'; then
      sed -i "1a $comment $line" "$f"
    else
      sed -i "1i $comment $line" "$f"
    fi
  done
  missing=()
fi

if ((${#missing[@]})); then
  printf 'missing "%s" in the first three lines:\n' "$line" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
echo "licence lines: every source, header, script and CMake file has one (${#files[@]} files)"
