#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Compares the installed libkelvo with the committed ABI baseline (libabigail): a change that
# breaks hosts built against the baseline fails, unless the library's SOVERSION moved on and the
# baseline was written again in the same commit:
#   abidw --headers-dir <prefix>/include/kelvo <prefix>/lib/libkelvo.so | gzip -9n >abi/libkelvo.abi.gz
#   check-abi.sh <install prefix> <baseline, gzipped>
set -euo pipefail
prefix=$1 baseline=$2

lib=$(find "$prefix" -name 'libkelvo.so' | head -n 1)
[ -n "$lib" ] || { echo "no libkelvo.so under $prefix (run package_host first)" >&2; exit 1; }
[ -s "$baseline" ] || { echo "no ABI baseline at $baseline" >&2; exit 1; }
# The baseline is kept gzipped (the XML is some 19 MB, mostly Qt's types that the API reaches).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gunzip -c "$baseline" >"$work/libkelvo.abi"

soname=$(readelf -d "$lib" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
recorded=$(grep -o "soname='[^']*'" "$work/libkelvo.abi" | head -n 1 | cut -d"'" -f2)
if [ "$soname" != "$recorded" ]; then
  echo "the library is $soname but the ABI baseline is of $recorded: write the baseline again" >&2
  echo "  abidw --headers-dir $prefix/include/kelvo $lib | gzip -9n >$baseline" >&2
  exit 1
fi

status=0
# The standard library's weak symbols are left out (libkelvo.suppr beside the baseline).
suppressions=$(dirname "$baseline")/libkelvo.suppr
report=$(abidiff --suppressions "$suppressions" --headers-dir2 "$prefix/include/kelvo" --no-added-syms \
  "$work/libkelvo.abi" "$lib") || status=$?
# abidiff's exit status is a bit set: 1 an error, 2 a usage error, 4 an ABI change, 8 one that
# is incompatible.
if ((status & 3)); then
  echo "abidiff could not compare (status $status):" >&2
  echo "$report" >&2
  exit 1
fi
if ((status & 8)); then
  echo "libkelvo breaks its ABI ($soname) against $baseline:" >&2
  echo "$report" >&2
  echo "Keep the old interface, or raise the SOVERSION and write the baseline again in the same commit." >&2
  exit 1
fi
if ((status & 4)); then
  echo "compatible ABI changes against the baseline:"
  echo "$report"
fi
echo "libkelvo ($soname) keeps the ABI of $baseline"
