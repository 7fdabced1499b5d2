#!/usr/bin/env bash
# Runs pdfcodec over the bundled samples: encode, then decode, and checks
# that every round trip gives the original back. Prints one row per run.
# Image filters (their encode takes --pnm) round-trip the PBM/PGM/PPM samples
# they accept, as PNM files; lossy ones cannot give the bytes back, so for
# them the decoded image size is checked instead.
set -euo pipefail
pdfcodec=${1:?usage: demo.sh PATH-TO-pdfcodec}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lossy_filters=" DCT "  # as `pdfcodec list` names them
size() { stat -c %s "$1"; }
pnm_size() { head -c 64 "$1" | tr -s ' \n' ' ' | cut -d' ' -f2,3 | tr ' ' x; }
listing=$("$pdfcodec" list)
# Does FILTER's COMMAND (decode/encode) accept OPTION?
accepts() {
  awk -v f="$1" -v c="$2 options:" -v o="--$3" \
    '/^[A-Za-z]/ {on = ($2 == f)} on && index($0, c) && index($0 " ", o " ") {found = 1} END {exit !found}' <<<"$listing"
}

printf '%-16s %-24s %10s %10s  %s\n' filter sample "bytes in" "bytes out" result
failed=0
for filter in $(awk '/^[A-Za-z]/ && / encode / {print $2}' <<<"$listing"); do
  image=0
  accepts "$filter" encode pnm && image=1
  for sample in "$here"/examples/*; do
    [[ -f "$sample" ]] || continue
    name=$(basename "$sample")
    enc_opts=() dec_opts=()
    if ((image)); then
      [[ "$name" == *.pbm || "$name" == *.pgm || "$name" == *.ppm ]] || continue
      enc_opts=(--pnm) dec_opts=(--pnm)
      accepts "$filter" decode Columns && dec_opts+=(--Columns "$(pnm_size "$sample" | cut -dx -f1)")
    fi
    status=0
    "$pdfcodec" encode "$filter" "${enc_opts[@]}" "$sample" "$work/enc" 2>"$work/err" || status=$?
    ((status == 2 && image)) && continue  # a kind of image this filter does not take
    result=ok
    if ((status != 0)) || ! "$pdfcodec" decode "$filter" "${dec_opts[@]}" "$work/enc" "$work/dec" 2>>"$work/err"; then
      result="failed: $(head -n1 "$work/err")"
      failed=1
    elif [[ "$lossy_filters" == *" $filter "* ]]; then
      if [[ "$(pnm_size "$sample")" == "$(pnm_size "$work/dec")" ]]; then
        result="lossy, decoded $(pnm_size "$work/dec")"
      else
        result="decoded size differs"
        failed=1
      fi
    elif ! cmp -s "$sample" "$work/dec"; then
      result="round trip differs"
      failed=1
    fi
    printf '%-16s %-24s %10s %10s  %s\n' "$filter" "$name" "$(size "$sample")" "$(size "$work/enc")" "$result"
  done
done
exit $failed
