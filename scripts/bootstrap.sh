#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages, when it
# is missing. Quick and silent when everything is already there.
#   scripts/bootstrap.sh           the build, the tests and the demo
#   scripts/bootstrap.sh --bench   also the peers the benchmarks compare with
set -euo pipefail

packages=(
  cmake make g++ pkg-config dpkg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg62-turbo-dev libopenjp2-7-dev libjbig-dev libtiff-dev libpng-dev
  libicu-dev qpdf libqpdf-dev
  jbig2dec
)
# Yardsticks for `make bench`: MuPDF with what its static libraries link
# against, jbig2dec and OpenSSL (zlib, libjpeg-turbo, OpenJPEG and JBIG-KIT are
# above already).
bench_packages=(
  libmupdf-dev libmujs-dev libgumbo-dev libfreetype-dev libbrotli-dev
  libjbig2dec0-dev libssl-dev
)
if [[ "${1:-}" == "--bench" ]]; then packages+=("${bench_packages[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "bootstrap: installing ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The 12-bit libjpeg, built from Debian's source package and cached.
"$(dirname "$0")/build_jpeg12.sh"
