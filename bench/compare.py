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

With --labels, QUORBEL's label file (option $) is compared with 64tass's
label list (option -l) as well: every name with the same value (QUORBEL's
names are upper case).

Exit status 0 when the files agree; 1 with the first differences otherwise.
"""

import argparse
import re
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


def read_quorbel_labels(path):
    labels = {}
    with open(path, newline="") as f:
        for line in f:
            name, value = line.rstrip("\r\n").split(" = ")
            labels[name.strip()] = int(value, 16)
    return labels


def read_tass_labels(path):
    labels = {}
    with open(path) as f:
        for line in f:
            m = re.match(r"(\S+)\s*=\s*(\$?)([0-9a-fA-F]+)\s*$", line)
            if m:
                labels[m.group(1).upper()] = int(m.group(3), 16 if m.group(2) else 10)
    return labels


def compare_labels(qpath, tpath, show):
    q = read_quorbel_labels(qpath)
    t = read_tass_labels(tpath)
    bad = [n for n in q if n in t and (q[n] & 0xFFFFFFF) != (t[n] & 0xFFFFFFF)]
    missing = [n for n in t if n not in q] + [n for n in q if n not in t]
    if not bad and not missing:
        print("same labels: %d" % len(q))
        return True
    print("LABELS DIFFER: %d values, %d names" % (len(bad), len(missing)))
    for n in bad[:show]:
        print("  %s: quorbel %07X, 64tass %07X" % (n, q[n], t[n]))
    for n in missing[:show]:
        print("  %s: in one file only" % n)
    return False


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("obj")
    ap.add_argument("bin")
    ap.add_argument("--title", default="BENCHMARK")
    ap.add_argument("--country", type=int, default=1)
    ap.add_argument("--version", type=int, default=1)
    ap.add_argument("--origin", type=lambda s: int(s, 0), default=0x008000)
    ap.add_argument("--show", type=int, default=8, help="differences to list")
    ap.add_argument("--labels", nargs=2, metavar=("LAB", "TASSLABELS"))
    args = ap.parse_args()
    labels_ok = True
    if args.labels:
        labels_ok = compare_labels(args.labels[0], args.labels[1], args.show)
    with open(args.obj, "rb") as f:
        got = f.read()
    with open(args.bin, "rb") as f:
        raw = f.read()
    want = expected_object(raw, args.title, args.country, args.version, args.origin)
    if got == want:
        print("same bytes: %d (%d from 64tass)" % (len(got), len(raw)))
        return 0 if labels_ok else 1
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
