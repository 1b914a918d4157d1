#!/usr/bin/env bash
# Builds the fuzz seed corpus in the folder given as $1 from the bundled
# examples and the test fixtures. Each source appears twice: with the byte
# that means "no option argument" in front, and with the one for "-SL$#".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
mkdir -p "$out"
n=0
while IFS= read -r -d '' src; do
  n=$((n + 1))
  base="$(basename "$src" .asm)"
  { printf '\x00'; cat "$src"; } >"$out/seed-$n-$base-plain"
  { printf '\x8f'; cat "$src"; } >"$out/seed-$n-$base-options"
done < <(find "$root/examples" "$root/tests/fixtures" "$root/tests/emulator/programs" \
           -type f \( -iname '*.asm' -o -iname '*.s' -o -iname '*.src' \) -print0 2>/dev/null | sort -z)
# Hand-made seeds for the BIN files that the fuzz target lays out.
printf '\x00 BIN GFX.BIN\r\n BIN gfx.bin\r\nL NOP\r\n BIN ODD.BIN\r\n BIN TWO.BIN\r\n BIN EMPTY.BIN\r\n BIN MISSING.BIN\r\n BIN\r\n' >"$out/seed-bin"
printf '\x8f ORG $FFF0\r\n BIN BANK.BIN\r\n PAD\r\n DSW 20000\r\n PAD $9000\r\n DS 16\r\n' >"$out/seed-bin-options"
# And for the include files.
printf '\x8f INCLUDE HW.INC\r\nx include "self.inc"\r\n INCLUDE loop.inc\r\n INCLUDE hw.inc\r\n INCLUDE\r\n LDA #REG\r\n' >"$out/seed-include"
echo "$((2 * n + 3)) seeds in $out"
