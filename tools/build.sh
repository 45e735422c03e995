#!/usr/bin/env bash
# Configures and builds each architecture into build/<architecture>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/architectures.sh
source "$root/tools/architectures.sh"
# The vendored SDK files are built only as they came (tools/vendor-lzma-sdk.sh).
(cd "$root/third_party/lzma-sdk" && sha256sum --check --quiet SHA256SUMS) ||
  { echo "third_party/lzma-sdk differs from its sha256 list"; exit 1; }
for arch in $ARCHITECTURES; do
  dir="$root/build/$arch"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" >/dev/null
  fi
  cmake --build "$dir"
done
