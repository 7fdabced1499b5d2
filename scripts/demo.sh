#!/usr/bin/env bash
# Runs pdfcodec over the bundled samples: encode, then decode, and checks
# that every round trip gives the original back. Prints one row per run.
# Lossy image filters cannot give the bytes back: they encode the PGM/PPM
# samples with --pnm, decode with --pnm and check the image size instead.
set -euo pipefail
pdfcodec=${1:?usage: demo.sh PATH-TO-pdfcodec}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size() { stat -c %s "$1"; }
lossy_image_filters=" DCT "  # as `pdfcodec list` names them
pnm_size() { head -c 64 "$1" | tr -s ' \n' ' ' | cut -d' ' -f2,3 | tr ' ' x; }
printf '%-16s %-24s %10s %10s  %s\n' filter sample "bytes in" "bytes out" result
failed=0
for filter in $("$pdfcodec" list | awk '/^[A-Za-z]/ && / encode / {print $2}'); do
  for sample in "$here"/examples/*; do
    [[ -f "$sample" ]] || continue
    name=$(basename "$sample")
    result=ok
    if [[ "$lossy_image_filters" == *" $filter "* ]]; then
      [[ "$name" == *.pgm || "$name" == *.ppm ]] || continue
      if ! "$pdfcodec" encode "$filter" --pnm "$sample" "$work/enc" 2>"$work/err" ||
         ! "$pdfcodec" decode "$filter" --pnm "$work/enc" "$work/dec" 2>>"$work/err"; then
        result="failed: $(head -n1 "$work/err")"
        failed=1
      elif [[ "$(pnm_size "$sample")" != "$(pnm_size "$work/dec")" ]]; then
        result="decoded size differs"
        failed=1
      else
        result="lossy, decoded $(pnm_size "$work/dec")"
      fi
    elif ! "$pdfcodec" encode "$filter" "$sample" "$work/enc" 2>"$work/err" ||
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
