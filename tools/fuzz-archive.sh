#!/usr/bin/env bash
# The archive reader's fuzz target, built for Linux with AddressSanitizer and UndefinedBehavior-
# Sanitizer, run over the committed seed archives: tools/fuzz-archive.sh [ROUNDS-PER-SEED]
# (100000 by default, a few minutes; the tests run a few hundred). Any report ends it with an error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-100000}
out="$root/build/fuzz"
mkdir -p "$out"
flags=(-O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
sdk="$root/third_party/lzma-sdk/C"
objects=()
for c in "$sdk"/*.c; do
  o="$out/$(basename "$c" .c).o"
  # The SDK reads unaligned words on purpose where the processor allows it (CpuArch.h).
  [ "$o" -nt "$c" ] || gcc "${flags[@]}" -fno-sanitize=alignment -DZ7_PPMD_SUPPORT -w -c "$c" -o "$o"
  objects+=("$o")
done
g++ -std=c++20 "${flags[@]}" -Wall -Wextra -Werror -DZ7_PPMD_SUPPORT -I"$root/src" -I"$root/tests/archive" \
  -isystem "$sdk" "$root/src/archive/SevenZipArchive.cpp" "$root/src/archive/FolderDecoder.cpp" \
  "$root/src/archive/PieceHandover.cpp" \
  "$root/tests/archive/ArchiveFuzz.cpp" "$root/tests/archive/FuzzMain.cpp" "${objects[@]}" \
  -o "$out/fuzz-archive"
# A hostile archive may ask for more memory than there is: the reader must hear "no", not end.
ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$out/fuzz-archive" "$root/tests/archive/seeds" "$rounds"
