#!/usr/bin/env bash
# Builds the fuzz seed corpus in the folder given as $1 from the bundled
# examples and the test fixtures. Each source appears three times: with the
# byte that means "no option argument" in front, with the one for "-SL$#",
# and with the one for the --define options DEBUG, PAL=2 and FAST=PAL+1
# (fuzz/fuzz_input.h).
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
  { printf '\x07'; cat "$src"; } >"$out/seed-$n-$base-defines"
done < <(find "$root/examples" "$root/tests/fixtures" "$root/tests/emulator/programs" \
           -type f \( -iname '*.asm' -o -iname '*.s' -o -iname '*.src' \) -print0 2>/dev/null | sort -z)
# Hand-made seeds for the BIN files that the fuzz target lays out.
printf '\x00 BIN GFX.BIN\r\n BIN gfx.bin\r\nL NOP\r\n BIN ODD.BIN\r\n BIN TWO.BIN\r\n BIN EMPTY.BIN\r\n BIN MISSING.BIN\r\n BIN\r\n' >"$out/seed-bin"
printf '\x8f ORG $FFF0\r\n BIN BANK.BIN\r\n PAD\r\n DSW 20000\r\n PAD $9000\r\n DS 16\r\n' >"$out/seed-bin-options"
# And for the include files.
printf '\x8f INCLUDE HW.INC\r\nx include "self.inc"\r\n INCLUDE loop.inc\r\n INCLUDE hw.inc\r\n INCLUDE\r\n LDA #REG\r\n' >"$out/seed-include"
# And for conditions, macros, local and "+" labels and long data.
{
  printf '\x00'
  cat <<'EOF'
COPY    MACRO SRC,DST
        LDA \SRC
        STA \DST
        ENDM
TWICE   MACRO OP,ARG
.again  \1 \2
        \1 \2
        ENDM
SETW    MACRO ADDR,VAL
        IF \VAL
        LDA #\VAL
        STA \ADDR
        ELSE
        STZ \ADDR
        ENDIF
        ENDM
DOWN    MACRO N
        IF \N
        DCB \N
        DOWN \N-1
        ENDIF
        ENDM
UNIQUE  MACRO
L\@     NOP
        BRA L\@
        DCB "\\",\9
        ENDM
start   COPY $10,$20
        TWICE INX
        TWICE LDA,#1
        SETW $2100,0
        SETW $2100,$0F
        DOWN 3
        UNIQUE
        UNIQUE
        COPY (1,2),[3,4]
        COPY "a,b",'c'
        COPY 1,2,3
SELF    MACRO
        SELF
        ENDM
        SELF
        ENDM
        MACRO
LDAX    MACRO
        ENDM
COPY    MACRO
        ENDM
first   MACRO
        MACRO
        ENDM
first
        first 1
EOF
} >"$out/seed-macros"
{
  printf '\x03'
  cat <<'EOF'
        IFDEF DEBUG
        NAM DEBUG BUILD
        ELSE
        NAM RELEASE
        ENDIF
        IF PAL-2
        COU 1
        ELSE
        COU 2
        ENDIF
        IFNDEF FAST
        VER 2
        ENDIF
early   NOP
        IFDEF early
        IF early
        ORG $8000
        ENDIF
        ENDIF
        IF later
        NOP
        ENDIF
later   NOP
        IF 1
        IF 0
        ELSE
        ELSE
        ENDIF
        ENDIF
        ENDIF
        ELSE
        INCLUDE MAC.INC
        SETA 5
        INCLUDE body.inc
        OPEN
        IF 0
        INCLUDE HW.INC
M       MACRO
        ENDIF
        IF 1
EOF
  for _ in $(seq 34); do printf ' IF 1\r\n'; done
  for _ in $(seq 34); do printf ' ENDIF\r\n'; done
  printf ' ENDIF\r\n IF\r\n IFDEF\r\n NOP\r\n'
} >"$out/seed-conditions"
{
  printf '\x10'
  cat <<'EOF'
        LDA .x
main    LDA #1
.loop   DEX
        BNE .loop
        BRA +
        DCL main,.loop,$7E2000
+       NOP
        BEQ +
tables  DC.L -1,1,16777216
ptr     DL main
        DL 5
+
-       NOP
        BRA -
        LDA .LOCAL
        JML [ptr]
a_label_name_longer_than_the_entry_holds_one NOP
a_label_name_longer_than_the_entry_holds_two NOP
        JMP a_label_name_longer_than_the_entry_holds_one
        JSR +
        BRA +
EOF
} >"$out/seed-labels"
echo "$((3 * n + 6)) seeds in $out"
