#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what a user gets: headers
# that need only the standard library, and a program built against them with
# find_package(pdfcodecs) that links and runs (tests/install/).
#   scripts/install_check.sh BUILD_DIR [CMAKE_ARGUMENT...]
# The arguments after the build go to the consumer's configuration (a
# sanitizer build's consumer needs the same sanitizers).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: $0 BUILD_DIR [CMAKE_ARGUMENT...]}
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
foreign=$(grep -rhoE '#include <[^>]+>' "$scratch/prefix/include" | grep -vE '#include <c[a-z]+>|#include <(memory|utility|string|vector|array)>' | sort -u || true)
if [[ -n $foreign ]]; then
  echo "install_check: installed headers include more than the standard library:"
  echo "$foreign"
  exit 1
fi
cmake -S "$here/tests/install" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$scratch/prefix" "$@" >/dev/null
cmake --build "$scratch/consumer" >/dev/null
LD_LIBRARY_PATH="$scratch/prefix/lib:$scratch/prefix/lib64" "$scratch/consumer/consumer"
