#!/usr/bin/env bash
# Puts the SNES emulator core used by the emulator tests into build/emulator-core/ under the
# repository root (or into the folder given as the first argument). Only the core library is
# taken: the Debian package is downloaded and unpacked, not installed, so that none of the
# desktop player that an installation would pull in comes along.
#
# Does nothing when the core is already there. Needs apt-get and dpkg-deb (Debian).
set -euo pipefail

package=libretro-bsnes-mercury-accuracy
library=bsnes_mercury_accuracy_libretro.so
root="$(cd "$(dirname "$0")/../.." && pwd)"
dest="${1:-$root/build/emulator-core}"

if [ -f "$dest/$library" ]; then
  echo "emulator core already in $dest"
  exit 0
fi
mkdir -p "$dest"

# A core installed on the system is copied as it is.
for dir in /usr/lib/*/libretro /usr/lib/libretro; do
  if [ -f "$dir/$library" ]; then
    cp "$dir/$library" "$dest/$library.part"
    mv "$dest/$library.part" "$dest/$library"
    echo "emulator core copied from $dir to $dest"
    exit 0
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# apt-get download drops its privileges to the _apt user where it can: let it write here.
chmod 777 "$work"
cd "$work"
if ! apt-get download "$package" >download.log 2>&1; then
  # No package lists yet (a fresh machine): fetch them once and try again.
  apt-get update >update.log 2>&1 || { cat update.log >&2; exit 1; }
  apt-get download "$package" >download.log 2>&1 || { cat download.log >&2; exit 1; }
fi
deb=("$work"/"$package"_*.deb)
dpkg-deb -x "${deb[0]}" unpacked
found="$(find unpacked -name "$library" -type f | head -n 1)"
if [ -z "$found" ]; then
  echo "$library not found in ${deb[0]##*/}" >&2
  exit 1
fi
cp "$found" "$dest/$library.part"
mv "$dest/$library.part" "$dest/$library"
echo "emulator core unpacked from ${deb[0]##*/} into $dest"
