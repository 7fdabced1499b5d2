#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS seconds,
# starting from and adding to its corpus in fuzz/corpus/<target>/. Crash
# inputs land in fuzz/artifacts/; copy them into the corpus as regressions.
set -euo pipefail
build=${1:-build/fuzz}
seconds=${2:-60}
only=${3:-}
here=$(cd "$(dirname "$0")/.." && pwd)

for p in clang libclang-rt-14-dev; do
  if [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) != "install ok installed" ]]; then
    sudo=""; [[ $(id -u) -ne 0 ]] && sudo=sudo
    $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
    break
  fi
done

# The library is instrumented for coverage too (fuzzer-no-link); only the
# targets link libFuzzer's main.
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DFUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION" \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DFUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION" \
  -DPDFCODECS_SANITIZE=ON -DPDFCODECS_BUILD_FUZZERS=ON -DPDFCODECS_BUILD_TESTS=OFF \
  -DPDFCODECS_WERROR="${PDFCODECS_WERROR:-ON}" \
  -DPDFCODECS_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

mkdir -p "$here/fuzz/artifacts"
for fuzzer in "$build"/fuzz/*_fuzzer; do
  target=$(basename "$fuzzer" _fuzzer)
  [[ -z "$only" || "$only" == "$target" ]] || continue
  corpus="$here/fuzz/corpus/$target"
  mkdir -p "$corpus"
  # Real files seed a target when the shared test data are beside the
  # repository (read only: new inputs go to the corpus).
  seeds=()
  [[ "$target" == jbig2_decode && -d "$here/../shared/testdata/jbig2" ]] && seeds+=("$here/../shared/testdata/jbig2")
  echo "fuzzing $target for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$here/fuzz/artifacts/$target-" "$corpus" "${seeds[@]}"
done
