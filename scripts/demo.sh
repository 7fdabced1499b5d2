#!/usr/bin/env bash
# Runs pdfcodec over the bundled samples: encode, then decode, and checks
# that every round trip gives the original back. Prints one row per run.
set -euo pipefail
pdfcodec=${1:?usage: demo.sh PATH-TO-pdfcodec}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size() { stat -c %s "$1"; }
printf '%-16s %-24s %10s %10s  %s\n' filter sample "bytes in" "bytes out" result
failed=0
for filter in $("$pdfcodec" list | awk '/^[A-Za-z]/ && / encode / {print $2}'); do
  for sample in "$here"/examples/*; do
    [[ -f "$sample" ]] || continue
    name=$(basename "$sample")
    result=ok
    if ! "$pdfcodec" encode "$filter" "$sample" "$work/enc" 2>"$work/err" ||
       ! "$pdfcodec" decode "$filter" "$work/enc" "$work/dec" 2>>"$work/err"; then
      result="failed: $(head -n1 "$work/err")"
      failed=1
    elif ! cmp -s "$sample" "$work/dec"; then
      result="round trip differs"
      failed=1
    fi
    printf '%-16s %-24s %10s %10s  %s\n' "$filter" "$name" "$(size "$sample")" "$(size "$work/enc" 2>/dev/null || echo -)" "$result"
  done
done
exit $failed
