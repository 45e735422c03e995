#!/usr/bin/env bash
# Builds both architectures and runs every test under Wine, then the product's pages in a real
# browser; one summary line per architecture and one for the pages.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# shellcheck source=tools/wine-session.sh
source "$root/tools/wine-session.sh"
start_wine_session

# Drive W: is a disk of 4 MB, for the test of a disk that fills part-way, where this machine lets
# us mount one (root, and a kernel that allows it); elsewhere it is a plain folder and the test is
# skipped.
small_disk="$WINEPREFIX/drive_c/drive-w"
mkdir -p "$small_disk"
if ! mountpoint -q "$small_disk" &&
  mount -t tmpfs -o size=4m vellumix-small-disk "$small_disk" 2>/dev/null; then
  session_cleanup='umount "$small_disk"'
fi
ln -sfn ../drive_c/drive-w "$WINEPREFIX/dosdevices/w:"

status=0
summary=()
for arch in $ARCHITECTURES; do
  log="$root/build/$arch/ctest.log"
  # A test that fails is run once more, as a safety net only: the summary names every test that
  # needed it, and each such name is a fault to look into (its first run is in the log).
  (cd "$root/build/$arch" && ctest --output-on-failure -j2 --timeout 300 --repeat until-pass:2 "$@") \
    2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$log" | tail -1)
  failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  [ -n "$total" ] || { total=0; failed=0; status=1; }
  skipped=$(grep -c '(Skipped)' "$log")
  retried=$(sed -n 's/.*Test *#[0-9]*: \([^ ]*\) .*\*\*\*\(Failed\|Exception\|Timeout\).*/\1/p' "$log" |
    sort -u | grep -vxF -f <(sed -n 's/^\t *[0-9]* - \([^ ]*\) .*/\1/p' "$log") | paste -sd ' ')
  summary+=("$arch: $((total - failed - skipped)) passed, $failed failed, $skipped skipped")
  [ -z "$retried" ] || summary+=("$arch: passed on a second run: $retried")
done
# The archive reader natively under AddressSanitizer and UBSan: a few hundred mutations of each
# seed archive (tools/fuzz-archive.sh alone runs many more).
log="$root/build/fuzz.log"
"$root/tools/fuzz-archive.sh" 300 2>&1 | tee "$log"
if [ "${PIPESTATUS[0]}" -eq 0 ]; then
  summary+=("fuzz: $(grep -o '^[0-9]* archives' "$log"), no fault")
else
  summary+=("fuzz: FAILED (build/fuzz.log)")
  status=1
fi
# The product's pages, with pictures of this build, in a real browser: one test per page.
# shellcheck source=tools/site.sh
source "$root/tools/site.sh"
log="$root/build/site-test.log"
: >"$log"
take_site_pictures &&
  PLAYWRIGHT_CORE="$root/.cache/playwright-core/package" \
    node "$root/tools/site-test.js" "$root/site" "$root/build/site" 2>&1 | tee "$log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
pages=$(grep -c ': ok (' "$log")
summary+=("site: $pages passed, $((2 - pages)) failed")
printf '%s\n' "${summary[@]}"
exit $status
