#!/usr/bin/env bash
# Export speed: runs the benchmark of each architecture under Wine and prints its table.
# Usage: tools/bench.sh [--quick] [--on-disk]
# The books and exports go on a drive in memory (R:, /dev/shm) unless --on-disk is given:
# the disk of a virtual machine gets slower with each round of writing and deleting the same
# files (natively too), and would time the host rather than the engine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=()
on_disk=false
for argument in "$@"; do
  if [ "$argument" = --on-disk ]; then on_disk=true; else mode+=("$argument"); fi
done
# shellcheck source=tools/wine-session.sh
source "$root/tools/wine-session.sh"
start_wine_session --quiet-build
folder=()
if ! $on_disk; then
  memory=/dev/shm/vellumix-bench-$$
  mkdir -p "$memory"
  ln -sfn "$memory" "$WINEPREFIX/dosdevices/r:"
  session_cleanup='rm -rf "$memory" "$WINEPREFIX/dosdevices/r:"'
  folder=(--folder 'R:\')
fi
for arch in $ARCHITECTURES; do
  echo "== $arch, $(nproc) cores, $(date -u +%F), $($on_disk && echo "on disk" || echo "in memory")"
  start=$SECONDS
  "$root/tools/wine-run" "$root/build/$arch/bench/export_bench.exe" "${mode[@]}" "${folder[@]}" \
    2>/dev/null
  echo "($((SECONDS - start)) s)"
done
