#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Fails when a citation of the protocol document in src/, tools/ or include/ names a section that
# docs/protocol.md does not have. A citation is `docs/protocol.md §N "Title"` (further sections of
# the same sentence may follow as `§M "Title"`): it holds when protocol.md has the heading
# "## N. Title", or a heading "### Title" inside section N. A mention of docs/protocol.md without a
# section and title on the same line fails too, so that every citation can be checked.
set -euo pipefail
cd "$(dirname "$0")/.."
doc=docs/protocol.md
[ -f "$doc" ] || { echo "check-protocol-citations: $doc is missing" >&2; exit 1; }

# The headings as "N<TAB>Title" lines: sections, and the subsections under them.
headings=$(awk '
  /^## [0-9]+\. / { n = $2; sub(/\.$/, "", n); title = substr($0, length("## " $2 " ") + 1); print n "\t" title; next }
  /^### / && n != "" { print n "\t" substr($0, 5) }' "$doc")

# Every "§N "Title"" and every bare mention of the document, as "file:line<TAB>kind<TAB>N<TAB>Title".
dirs=()
for d in src tools include; do [ -d "$d" ] && dirs+=("$d"); done
found=$({ grep -rnI -e '§' -e 'protocol\.md' "${dirs[@]}" || true; } | awk '
  {
    split($0, parts, ":"); where = parts[1] ":" parts[2]
    text = substr($0, length(where) + 2)
    rest = text
    while (match(rest, /docs\/protocol\.md/)) {
      after = substr(rest, RSTART + RLENGTH)
      if (after !~ /^ §[0-9]+ "[^"]+"/) print where "\tbare\t\t"
      rest = after
    }
    rest = text
    while (match(rest, /§[0-9]+ "[^"]+"/)) {
      cite = substr(rest, RSTART + 2, RLENGTH - 2)   # "§" is two bytes in UTF-8
      n = cite; sub(/ .*/, "", n)
      title = cite; sub(/^[0-9]+ "/, "", title); sub(/"$/, "", title)
      print where "\tcite\t" n "\t" title
      rest = substr(rest, RSTART + RLENGTH)
    }
  }')

failed=0
count=0
while IFS=$'\t' read -r where kind n title; do
  [ -n "$where" ] || continue
  if [ "$kind" = bare ]; then
    echo "$where: docs/protocol.md is cited without a section: write docs/protocol.md §N \"Title\"" >&2
    failed=1
    continue
  fi
  count=$((count + 1))
  if ! grep -qxF -- "$n"$'\t'"$title" <<<"$headings"; then
    echo "$where: §$n \"$title\" is not a heading of $doc" >&2
    failed=1
  fi
done <<<"$found"

if ((failed)); then
  echo "check-protocol-citations: a citation names no heading of $doc (renumber or retitle both together)" >&2
  exit 1
fi
echo "check-protocol-citations: $count citations, all found in $doc"
