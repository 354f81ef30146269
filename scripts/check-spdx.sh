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
  mapfile -t files < <(git ls-files --cached --others --exclude-standard)
else
  mapfile -t files < <(find . -path ./build\* -prune -o -path ./.git -prune -o -type f -print | sed 's|^\./||')
fi

missing=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  case "$f" in
    *.cpp | *.h | *.c | *.h.in) comment='//' ;;
    *.sh | .ci/run | *CMakeLists.txt | *.cmake | *.cmake.in | *.pc.in | */before-stop) comment='#' ;;
    *) continue ;;
  esac
  head -n 3 "$f" | grep -q "$line" && continue
  if ((fix)); then
    if head -n 1 "$f" | grep -q '^#!'; then
      sed -i "1a $comment $line" "$f"
    else
      sed -i "1i $comment $line" "$f"
    fi
  else
    missing+=("$f")
  fi
done

if ((${#missing[@]})); then
  printf 'missing "%s" in the first three lines:\n' "$line" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
echo "licence lines: every source, header, script and CMake file has one"
