#!/usr/bin/env bash
# The symbols the shared libraries export, one per line as "<library>: <name>"
# (demangled, sorted), checked against tests/exports/exported_symbols.txt so
# that every change to the exported interface is a reviewed change.
#
#   scripts/exported_symbols.sh check  LIBRARY...   compare with the list
#   scripts/exported_symbols.sh update LIBRARY...   rewrite the list
#   make exports-update                             the same, from the test build
#
# Left out: what the compiler adds for sanitizers, and instantiations of
# standard-library templates (their export depends on inlining, not on our
# headers).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
list=$here/tests/exports/exported_symbols.txt
mode=${1:-}
shift || true
if [[ ( $mode != check && $mode != update ) || $# -eq 0 ]]; then
  echo "usage: $0 check|update LIBRARY..." >&2
  exit 2
fi

current() {
  for library in "$@"; do
    name=$(basename "$library")
    name=${name%%.so*}.so
    nm -D --defined-only "$library" | awk '{print $NF}' | c++filt |
      grep -Ev '^(__asan|__odr_asan|__ubsan|__sanitizer|_init$|_fini$|_edata$|_end$|__bss_start$)' |
      grep -Ev '^(std::|__gnu_cxx::|void std::|bool std::|typeinfo for std::|typeinfo name for std::|vtable for std::)' |
      sed "s|^|$name: |"
  done | LC_ALL=C sort -u
}

if [[ $mode == update ]]; then
  current "$@" > "$list"
  echo "exported_symbols: wrote $(wc -l < "$list") symbols to ${list#$here/}"
  exit 0
fi

if ! difference=$(diff -u "$list" <(current "$@")); then
  echo "$difference"
  echo
  echo "exported_symbols: the exported symbols differ from tests/exports/exported_symbols.txt (- listed, + built)."
  echo "If the change is meant, review it and update the list with 'make exports-update'"
  echo "(or scripts/exported_symbols.sh update <libpdfcodecs.so> <libpdfcodecs_platform.so>)."
  exit 1
fi
echo "exported_symbols: $(wc -l < "$list") symbols as listed"
