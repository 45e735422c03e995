#!/usr/bin/env bash
# The LZMA SDK's C files that the archive reader is built from, vendored unchanged in
# third_party/lzma-sdk/ from Debian's source package 7zip (its orig tarball holds 7-Zip's whole
# C/ folder; Debian took out only the RAR code).
# Usage: tools/vendor-lzma-sdk.sh [--check] [VERSION ORIG_SHA256]
#   without --check: fetches the package's VERSION (by default the pinned one below), checks its
#   orig tarball against ORIG_SHA256, and replaces the vendored files, their sha256 list and
#   their version note;
#   --check: fetches it the same way and fails unless the vendored files are exactly its files
#   and match their sha256 list.
# Vendored because Debian keeps only the current version of a source package: a build that
# downloaded a pinned one would break at the next security update. The package is fetched with
# a private sources list and private package lists, so the machine's apt state is not changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target="$root/third_party/lzma-sdk"
check=false
if [ "${1:-}" = --check ]; then
  check=true
  shift
fi
version=${1:-22.01+really26.02+dfsg-0+deb12u1}
orig_sha256=${2:-cbd9aef3b1a6596aafece29601df759f05c4d1b5619619b42ece125b8fe4d9a8}
suite=bookworm-security
# What reading a 7z archive needs (the archive's headers, LZMA, LZMA2, PPMd, BCJ, BCJ2, the
# other branch filters, Delta, CRCs), with the headers these files include.
files=(
  7zAlloc.c 7zArcIn.c 7zBuf.c 7zCrc.c 7zCrcOpt.c 7zDec.c 7zStream.c Bcj2.c Bra.c Bra86.c
  BraIA64.c CpuArch.c Delta.c Lzma2Dec.c LzmaDec.c Ppmd7.c Ppmd7Dec.c
  7z.h 7zAlloc.h 7zBuf.h 7zCrc.h 7zTypes.h 7zVersion.h 7zWindows.h Bcj2.h Bra.h Compiler.h
  CpuArch.h Delta.h Lzma2Dec.h LzmaDec.h Ppmd.h Ppmd7.h Precomp.h RotateDefs.h
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/source"
echo "deb-src http://deb.debian.org/debian-security $suite main" >"$work/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=-
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache")
# As root, apt would hand the download to its own user, who cannot reach a private folder.
[ "$(id -u)" = 0 ] && apt_options+=(-o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" -qq update
(cd "$work/source" && apt-get "${apt_options[@]}" -qq source --download-only "7zip=$version" \
  2>/dev/null)
orig=$(ls "$work"/source/7zip_*.orig.tar.xz)
echo "$orig_sha256  $orig" | sha256sum --check --quiet ||
  { echo "the orig tarball of 7zip $version is not the one pinned" >&2; exit 1; }
tar -xJf "$orig" -C "$work/source" --wildcards '*/C/*'
sdk_c=$(ls -d "$work"/source/*/C)
sdk_version=$(sed -n 's/^#define MY_VERSION_NUMBERS "\(.*\)"/\1/p' "$sdk_c/7zVersion.h")

if $check; then
  status=0
  for file in "${files[@]}"; do
    cmp -s "$sdk_c/$file" "$target/C/$file" || { echo "differs: C/$file" >&2; status=1; }
  done
  [ "$(ls "$target/C" | wc -l)" = ${#files[@]} ] || { echo "other files in C/" >&2; status=1; }
  (cd "$target" && sha256sum --check --quiet SHA256SUMS) || status=1
  [ $status = 0 ] && echo "third_party/lzma-sdk is the SDK $sdk_version of 7zip $version"
  exit $status
fi

rm -rf "$target/C"
mkdir -p "$target/C"
for file in "${files[@]}"; do cp "$sdk_c/$file" "$target/C/$file"; done
(cd "$target" && sha256sum "${files[@]/#/C/}" >SHA256SUMS)
cat >"$target/VERSION" <<EOF
LZMA SDK $sdk_version (the C/ folder of 7-Zip $sdk_version)
from Debian's source package 7zip $version ($suite)
orig tarball $(basename "$orig"), sha256 $orig_sha256
licence: public domain, as each of these files says
EOF
echo "third_party/lzma-sdk: the SDK $sdk_version of 7zip $version, ${#files[@]} files"
