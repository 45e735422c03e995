#!/usr/bin/env bash
# Export speed: runs the benchmark of each architecture under Wine and prints its table.
# Usage: tools/bench.sh [--quick] [--on-disk] [--machine-idle]
# The books and exports go to a folder in memory (/dev/shm) unless --on-disk is given:
# the disk of a virtual machine gets slower with each round of writing and deleting the same
# files (natively too), and would time the host rather than the engine.
# A virtual machine whose idle processors halt at once (Linux's haltpoll idle driver with
# guest_halt_poll_ns 0) makes every wait for the file system wake a halted processor, which costs
# more than the wait: the export's own threads keep the processors busy and pay less of it than
# the floor's two. While the benchmark runs, idle processors poll for the kernel's default 200 us
# before halting, where the machine lets us (as root); --machine-idle keeps the machine's setting.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=()
on_disk=false
machine_idle=false
for argument in "$@"; do
  case "$argument" in
    --on-disk) on_disk=true ;;
    --machine-idle) machine_idle=true ;;
    *) mode+=("$argument") ;;
  esac
done
# shellcheck source=tools/wine-session.sh
source "$root/tools/wine-session.sh"
start_wine_session --quiet-build
folder=()
if ! $on_disk; then
  # A folder of drive C: that lives in memory: the folder chooser offers only the drives Wine
  # knew when it started, and C: is always one of them.
  memory=/dev/shm/vellumix-bench-$$
  mkdir -p "$memory"
  ln -sfn "$memory" "$WINEPREFIX/drive_c/vellumix-bench-$$"
  session_cleanup='rm -rf "$memory" "$WINEPREFIX/drive_c/vellumix-bench-$$";'
  folder=(--folder "C:\\vellumix-bench-$$")
fi
idle="the machine's own"
halt_poll=/sys/module/haltpoll/parameters/guest_halt_poll_ns
if ! $machine_idle && [ "$(cat /sys/devices/system/cpu/cpuidle/current_driver 2>/dev/null)" = haltpoll ] &&
  [ "$(cat "$halt_poll" 2>/dev/null)" = 0 ] && (echo 200000 >"$halt_poll") 2>/dev/null; then
  session_cleanup+=' echo 0 >"$halt_poll";'
  idle="idle processors poll 200 us before halting"
fi
for arch in $ARCHITECTURES; do
  echo "== $arch, $(nproc) cores, $(date -u +%F), $($on_disk && echo "on disk" || echo "in memory"), $idle"
  start=$SECONDS
  "$root/tools/wine-run" "$root/build/$arch/bench/export_bench.exe" "${mode[@]}" "${folder[@]}" \
    2>/dev/null
  echo "($((SECONDS - start)) s)"
done
