#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Fails when a citation of the protocol document in src/, tools/ or include/ names a section that
# docs/protocol.md does not have. A citation is `docs/protocol.md §N "Title"` (further sections of
# the same sentence may follow as `§M "Title"`): it holds when protocol.md has the heading
# "## N. Title", or a heading "### Title" inside section N. A mention of docs/protocol.md without a
# section, and a "§" without a number and a title, fail too, so that every citation is checked.
set -euo pipefail
export LC_ALL=C # "§" is two bytes to awk, whatever the locale
cd "$(dirname "$0")/.."
doc=docs/protocol.md
[ -f "$doc" ] || { echo "check-protocol-citations: $doc is missing" >&2; exit 1; }

# The headings as "N<TAB>Title" lines: sections, and the subsections under them.
headings=$(awk '
  /^## [0-9]+\. / { n = $2; sub(/\.$/, "", n); title = substr($0, length("## " $2 " ") + 1); print n "\t" title; next }
  /^### / && n != "" { print n "\t" substr($0, 5) }' "$doc")

# Every citation and every malformed one, as "file:line<TAB>kind<TAB>N<TAB>Title". A citation may
# break its line between the document and "§N" (the next line, past its comment marker, then starts
# with "§N"), never inside "§N "Title"": a "§" without a number and a quoted title after it on its
# line is reported, as is a mention of the document that no "§N" follows.
dirs=()
for d in src tools include; do [ -d "$d" ] && dirs+=("$d"); done
mapfile -t files < <(grep -rlI -e '§' -e 'protocol\.md' "${dirs[@]}" || true)
found=""
if ((${#files[@]})); then
  found=$(awk '
    FNR == 1 { if (pending != "") print pending "\tbare\t\t"; pending = "" }
    {
      where = FILENAME ":" FNR
      if (pending != "") {
        line = $0; sub(/^[[:space:]]*(\/\/|#|\*)?[[:space:]]*/, "", line)
        if (line !~ /^§[0-9]+ "[^"]+"/) print pending "\tbare\t\t"
        pending = ""
      }
      rest = $0
      while (match(rest, /docs\/protocol\.md/)) {
        rest = substr(rest, RSTART + RLENGTH)
        if (rest ~ /^[[:space:]]*$/) pending = where
        else if (rest !~ /^ §[0-9]+ "[^"]+"/) print where "\tbare\t\t"
      }
      rest = $0
      while (match(rest, /§/)) {
        rest = substr(rest, RSTART)
        if (match(rest, /^§[0-9]+ "[^"]+"/)) {
          cite = substr(rest, 3, RLENGTH - 2)
          n = cite; sub(/ .*/, "", n)
          title = cite; sub(/^[0-9]+ "/, "", title); sub(/"$/, "", title)
          print where "\tcite\t" n "\t" title
          rest = substr(rest, RLENGTH + 1)
        } else {
          print where "\tbare\t\t"
          rest = substr(rest, 3)
        }
      }
    }
    END { if (pending != "") print pending "\tbare\t\t" }' "${files[@]}" | awk '!seen[$0]++')
fi

failed=0
count=0
while IFS=$'\t' read -r where kind n title; do
  [ -n "$where" ] || continue
  if [ "$kind" = bare ]; then
    echo "$where: a citation without its section: write docs/protocol.md §N \"Title\" (one line from §)" >&2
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
