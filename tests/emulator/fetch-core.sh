#!/usr/bin/env bash
# Puts the SNES emulator core used by the emulator tests into build/emulator-core/ under the
# repository root (or into the folder given as the first argument). Only the core library is
# taken: the Debian package is downloaded and unpacked, not installed, so that none of the
# desktop player that an installation would pull in comes along.
#
# Does nothing when the core is already there. Needs apt-get and dpkg-deb (Debian). When the
# core cannot be had, prints one line with the reason on standard error and exits with 1.
set -euo pipefail

package=libretro-bsnes-mercury-accuracy
library=bsnes_mercury_accuracy_libretro.so
root="$(cd "$(dirname "$0")/../.." && pwd)"
dest="${1:-$root/build/emulator-core}"

fail() {
  echo "emulator core not available ($1): the emulator tests will be skipped" >&2
  exit 1
}

# The first error line of an apt-get log, or its last line.
reason_in() {
  local line
  line="$(grep -m 1 '^E: ' "$1" || tail -n 1 "$1")"
  echo "${line:-no output}"
}

if [ -f "$dest/$library" ]; then
  echo "emulator core already in $dest"
  exit 0
fi
mkdir -p "$dest" || fail "cannot make $dest"

# A core installed on the system is copied as it is.
for dir in /usr/lib/*/libretro /usr/lib/libretro; do
  if [ -f "$dir/$library" ]; then
    cp "$dir/$library" "$dest/$library.part"
    mv "$dest/$library.part" "$dest/$library"
    echo "emulator core copied from $dir to $dest"
    exit 0
  fi
done

command -v apt-get >/dev/null || fail "no apt-get to download the Debian package $package"
command -v dpkg-deb >/dev/null || fail "no dpkg-deb to unpack the Debian package $package"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# apt-get download drops its privileges to the _apt user where it can: let it write here.
chmod 777 "$work"
cd "$work"
if ! apt-get download "$package" >download.log 2>&1; then
  # No package lists yet (a fresh machine): fetch them once and try again.
  apt-get update >update.log 2>&1 || fail "apt-get update: $(reason_in update.log)"
  if ! apt-get download "$package" >download.log 2>&1; then
    # apt-get update warns, and succeeds, when a package source cannot be reached.
    warning="$(grep -m 1 '^W: ' update.log || true)"
    fail "apt-get download $package: $(reason_in download.log)${warning:+; apt-get update: $warning}"
  fi
fi
deb=("$work"/"$package"_*.deb)
dpkg-deb -x "${deb[0]}" unpacked || fail "dpkg-deb cannot unpack ${deb[0]##*/}"
found="$(find unpacked -name "$library" -type f | head -n 1)"
[ -n "$found" ] || fail "$library not found in ${deb[0]##*/}"
cp "$found" "$dest/$library.part"
mv "$dest/$library.part" "$dest/$library"
echo "emulator core unpacked from ${deb[0]##*/} into $dest"
