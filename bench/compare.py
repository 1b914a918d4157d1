#!/usr/bin/env python3
"""Compare QUORBEL's object file with 64tass's output of the same program.

    compare.py OBJ BIN [--title T] [--country N] [--version N] [--origin N]

QUORBEL's object file is the program's bytes padded to whole 32 KiB banks,
with the header fields it controls written at file offsets $7FC0-$7FFD.  The
expected object is built from 64tass's output by the same rule: zero padding
to the next bank boundary (a whole bank when the size is already a multiple),
$80 at offset $7FFD of the last block when the padding reaches it, then the
title, ROM size, country, version and reset vector.  The generated programs
assemble those fields themselves, so the patch changes nothing there; it is
applied anyway so that any program compares exactly.

Exit status 0 when the files agree; 1 with the first differences otherwise.
"""

import argparse
import sys

BANK = 0x8000


def expected_object(raw, title, country, version, origin):
    out = bytearray(raw)
    pad = BANK - len(out) % BANK
    block = bytearray(BANK)
    block[0x7FFD] = 0x80
    out += block[BANK - pad:]
    t = (title + " " * 20)[:20] + "0" if len(title) < 21 else title[:21]
    out[0x7FC0:0x7FC0 + 21] = t.encode("latin-1")
    out[0x7FD7] = 0x0B
    out[0x7FD9] = country & 0xFF
    out[0x7FDB] = (version - 1) & 0xFF
    out[0x7FFC] = origin & 0xFF
    out[0x7FFD] = (origin >> 8) & 0xFF
    return bytes(out)


def address(offset, origin):
    """SNES address of an object file offset (LoROM, banks without gaps)."""
    first = (origin & 0x7FFF) + offset
    bank = ((origin >> 16) + first // BANK) & 0xFF
    return bank << 16 | 0x8000 | first % BANK


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("obj")
    ap.add_argument("bin")
    ap.add_argument("--title", default="BENCHMARK")
    ap.add_argument("--country", type=int, default=1)
    ap.add_argument("--version", type=int, default=1)
    ap.add_argument("--origin", type=lambda s: int(s, 0), default=0x008000)
    ap.add_argument("--show", type=int, default=8, help="differences to list")
    args = ap.parse_args()
    with open(args.obj, "rb") as f:
        got = f.read()
    with open(args.bin, "rb") as f:
        raw = f.read()
    want = expected_object(raw, args.title, args.country, args.version, args.origin)
    if got == want:
        print("same bytes: %d (%d from 64tass)" % (len(got), len(raw)))
        return 0
    print("DIFFERENT: object %d bytes, expected %d (64tass %d)"
          % (len(got), len(want), len(raw)))
    shown = 0
    for i in range(min(len(got), len(want))):
        if got[i] != want[i]:
            print("  offset $%06X (address $%06X): quorbel %02X, expected %02X"
                  % (i, address(i, args.origin), got[i], want[i]))
            shown += 1
            if shown >= args.show:
                break
    return 1


if __name__ == "__main__":
    sys.exit(main())
