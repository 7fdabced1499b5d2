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
# Image filters (their encode takes --pnm) round-trip the PBM samples only,
# as PBM files; the decoder gets the width from the sample's header when it
# asks for --Columns.
listing=$("$pdfcodec" list)
image_filters=" $(awk '/^[A-Za-z]/ {f=$2} /encode options:.*--pnm/ {print f}' <<<"$listing" | tr '\n' ' ') "
for filter in $("$pdfcodec" list | awk '/^[A-Za-z]/ && / encode / {print $2}'); do
  for sample in "$here"/examples/*; do
    [[ -f "$sample" ]] || continue
    name=$(basename "$sample")
    enc_opts=() dec_opts=()
    if [[ "$image_filters" == *" $filter "* ]]; then
      [[ "$name" == *.pbm ]] || continue
      enc_opts=(--pnm) dec_opts=(--pnm)
      if awk -v f="$filter" '/^[A-Za-z]/ {on = ($2 == f)} on && /decode options:.*--Columns/ {found = 1} END {exit !found}' <<<"$listing"; then
        dec_opts+=(--Columns "$(sed -n 2p "$sample" | cut -d' ' -f1)")
      fi
    fi
    result=ok
    if ! "$pdfcodec" encode "$filter" "${enc_opts[@]}" "$sample" "$work/enc" 2>"$work/err" ||
       ! "$pdfcodec" decode "$filter" "${dec_opts[@]}" "$work/enc" "$work/dec" 2>>"$work/err"; then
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
