#!/usr/bin/env python3
"""Generate one benchmark program twice: in QUORBEL's language and in 64tass's.

    gen.py LINES OUTDIR [--seed N] [--name STEM] [--bins]

writes OUTDIR/STEM.asm (QUORBEL, CR LF lines) and OUTDIR/STEM.s (64tass,
assembled with `64tass --m65816 -f`).  STEM defaults to b<LINES>, or
bin<LINES> with --bins, which writes a program of BIN lines only (the
cost of one BIN line), in the same banks and with the same header.

The program is LoROM: code and data fill $8000-$FFFF of bank after bank,
the internal cartridge header sits at $00FFC0-$00FFFF, and a PAD closes every
bank.  The two sources assemble to the same bytes; compare.py checks that.

Generation runs in two phases.  The first decides every statement and its
size, so that every address is known; the second picks the operands (labels
forward and backward, constants defined before or after the use) under the
constraints that keep each operand the same width in both of QUORBEL's
passes and in range:
  - an automatic-width address operand that names something defined further
    down takes the pass-1 preset (3 bytes, 4 when only the long width is
    open), so such an operand gets a size suffix unless its final width is
    that preset;
  - an immediate operand is sized by its value, so a forward one must fit
    the width that 0 gets (one byte), or carry ".W";
  - branches reach a label within their range in the same bank.
"""

import argparse
import bisect
import os
import random
import sys

# ---------------------------------------------------------------- constants

ORIGIN = 0x008000
TITLE = "BENCHMARK"
COUNTRY = 1
VERSION = 1

IMPLIED = ("BRK CLC CLD CLI CLV DEX DEY INX INY NOP PHA PHB PHD PHK PHP PHX "
           "PHY PLA PLB PLD PLP PLX PLY RTI RTL RTS SEC SED SEI STP SWA TAD "
           "TAS TAX TAY TCD TCS TDA TDC TSA TSC TSX TXA TXS TXY TYA TYX WAI "
           "XBA XCE").split()
GROUP1 = "ADC AND CMP EOR LDA ORA SBC STA".split()
BRANCHES = "BCC BCS BEQ BMI BNE BPL BRA BVC BVS".split()

CODE_PREFIX = ("LOOP SKIP NEXT DONE WAIT INIT CALC DRAW READ SEND MOVE FILL "
               "COPY TEST EXIT HANDLE UPDATE SPRITE SOUND TILE SCROLL VBLANK "
               "JOY DMA FADE CONTROLLER ScreenInit").split()
DATA_PREFIX = "TBL MSG DATA PAL GFX PTRS MAP TXT LUT WAVE".split()

WORDS = ("the quick brown fox jumps over lazy dog player score level enemy "
         "bonus stage start pause game over press button world map item "
         "power ready sound music select option high time life").split()
STRING_PUNCT = ".,;:!?-+*/#$%&()=_@"

# Files included with BIN: name -> contents (the same in every run).
_tiles = random.Random(6502)
BINARIES = {"TILES%d.BIN" % i: bytes(_tiles.randrange(256) for _ in range(n))
            for i, n in enumerate((32, 64, 128, 256))}

# Widths of an address operand: 1 direct, 2 absolute, 3 long.
PRESET = 2          # automatic width of a forward operand in pass 1
PRESET_LONG_ONLY = 3


def byte_range(v):
    return -127 <= v <= 255


def word_range(v):
    return -32767 <= v <= 65535


def long_range(v):
    return -8388607 <= v <= 0xFFFFFF


def auto_width(value, loc, no_d, no_a, no_l):
    """Width QUORBEL's automatic address encoder gives a known value."""
    v = value
    if not (no_d and no_a) and ((v >> 16) & 0xFF) == ((loc >> 16) & 0xFF):
        v &= 0xFFFF
    if byte_range(v) and not no_d:
        return 1
    if word_range(v) and not no_a:
        return 2
    if long_range(v) and not no_l:
        return 3
    return None


def hx(v, digits):
    return "$%0*X" % (digits, v)


def write_lines(path, lines, end):
    """The lines, each ended by end, written as they are."""
    with open(path, "w", newline="") as f:
        f.write(end.join(lines))
        f.write(end)


def write_binaries(outdir):
    """The tile files the programs' BIN lines name."""
    for name, data in BINARIES.items():
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)


# ---------------------------------------------------------------- the forms
#
# Each address form: QUORBEL restriction flags (noDirect, noAbsolute, noLong)
# and the operand text around the expression in each language.

FORM_FLAGS = {
    # group 1
    "g1": (False, False, False),
    "g1x": (False, False, False),
    "g1y": (True, False, True),
    "g1s": (False, True, True),
    # read-modify-write and friends with no long width
    "nol": (False, False, True),
    "nolx": (False, False, True),
    "nolxy": (False, False, True),      # LDX e,Y / LDY e,X
    "dpidx": (False, True, True),       # STX e,Y / STY e,X
    "jmp": (True, False, False),
    "jsr": (True, False, False),
    "pea": (True, False, True),
}

# index suffix per form, in QUORBEL and in 64tass
FORM_INDEX = {
    "g1": "", "g1x": ",X", "g1y": ",Y", "g1s": ",S",
    "nol": "", "nolx": ",X", "dpidx": None, "nolxy": None,
    "jmp": "", "jsr": "", "pea": "",
}


class Stmt:
    """A statement whose text waits for the second phase."""
    __slots__ = ("kind", "idx", "loc", "args")

    def __init__(self, kind, idx, loc, args):
        self.kind = kind
        self.idx = idx
        self.loc = loc
        self.args = args


class Generator:
    def __init__(self, lines, seed):
        self.target = lines
        self.rng = random.Random(seed)
        self.items = []          # (q, t) text pairs or Stmt
        self.loc = ORIGIN
        self.serial = 0
        # labels
        self.lab_names = []      # in definition order
        self.lab_addr = []
        self.lab_idx = []
        self.bank_addr = {}      # bank -> [addresses] (ascending)
        self.bank_lab = {}       # bank -> [label number]
        # constants: kind -> lists of (idx, name, value) in source order
        self.equ = {k: [] for k in ("ZP", "RAM", "WRAM", "K", "K16", "BANK")}
        self.equ_idx = {k: [] for k in self.equ}
        self.m16 = False
        self.x16 = False
        self.since_label = 0
        self.last_minus = None   # location of the latest "-" line
        self.pending_label = False

    # ------------------------------------------------------------ helpers

    def name(self, prefix):
        self.serial += 1
        return "%s_%d" % (prefix, self.serial)

    def put(self, q, t):
        self.items.append((q, t))

    def indent(self):
        r = self.rng.random()
        if r < 0.7:
            return "        "
        if r < 0.9:
            return "\t"
        return "    "

    def qcase(self, mnemonic):
        return mnemonic.lower() if self.rng.random() < 0.15 else mnemonic

    def tail(self):
        """An optional trailing comment (same text in both languages)."""
        if self.rng.random() < 0.18:
            return " ; " + self.phrase()
        return ""

    def phrase(self):
        n = self.rng.randint(2, 6)
        return " ".join(self.rng.choice(WORDS) for _ in range(n))

    def bank(self, loc=None):
        return ((self.loc if loc is None else loc) >> 16) & 0xFF

    def define_label(self, name):
        n = len(self.lab_names)
        self.lab_names.append(name)
        self.lab_addr.append(self.loc)
        self.lab_idx.append(len(self.items))
        b = self.bank()
        self.bank_addr.setdefault(b, []).append(self.loc)
        self.bank_lab.setdefault(b, []).append(n)
        self.since_label = 0
        return n

    def advance(self, size):
        assert size <= 64
        assert (self.loc & 0xFFFF) + size <= 0x10000, hex(self.loc)
        self.loc += size
        self.since_label += size

    def add_equ(self, kind, name, value):
        self.equ[kind].append((len(self.items), name, value))
        self.equ_idx[kind].append(len(self.items))

    # ------------------------------------------------------------ lines

    def label_line(self, kind="code"):
        if kind == "minus":
            self.put("-", "-")
            self.last_minus = self.loc
            return
        name = self.name(self.rng.choice(CODE_PREFIX if kind == "code"
                                         else DATA_PREFIX))
        n = self.define_label(name)
        colon = ":" if self.rng.random() < 0.4 else ""
        self.put(name + colon, name + colon)
        return n

    def comment_line(self):
        r = self.rng.random()
        text = self.phrase()
        if r < 0.6:
            self.put("; " + text, "; " + text)
        elif r < 0.85:
            self.put(self.indent() + "; " + text, "        ; " + text)
        else:
            self.put(";" + "-" * self.rng.randint(20, 60),
                     ";" + "-" * 20)

    def blank_line(self):
        r = self.rng.random()
        self.put("" if r < 0.8 else ("   " if r < 0.9 else "\t"), "")

    def equ_line(self):
        rng = self.rng
        r = rng.random()
        derived = None
        if r < 0.30:
            kind, value, digits = "ZP", rng.randint(0, 0xF8), 2
        elif r < 0.52:
            kind, value, digits = "RAM", rng.randint(0x100, 0x1FF0), 4
        elif r < 0.62:
            kind, value, digits = "WRAM", rng.randint(0x7E2000, 0x7FFF00), 6
        elif r < 0.77:
            kind, value, digits = "K", rng.randint(0, 255), 2
        elif r < 0.85:
            kind, value, digits = "K16", rng.randint(0x100, 0xFFFF), 4
        elif r < 0.88:
            kind, value, digits = "BANK", rng.choice((0x7E, 0x7F, rng.randint(0, 0x3F))), 2
        else:
            # a constant derived from earlier ones: an offset from a constant
            # or the distance between two labels
            derived = True
            kind = None
        prefix = {"ZP": "ZP", "RAM": "RAM", "WRAM": "WRAM", "K": "K",
                  "K16": "K", "BANK": "BANK"}
        if derived:
            if rng.random() < 0.5 and len(self.lab_names) > 2:
                a = rng.randrange(len(self.lab_names))
                b = rng.randrange(len(self.lab_names))
                if self.lab_addr[a] < self.lab_addr[b]:
                    a, b = b, a
                value = self.lab_addr[a] - self.lab_addr[b]
                kind = "K" if value <= 255 else ("K16" if value <= 0xFFFF else None)
                if kind is None:
                    return self.equ_line()
                expr = "%s-%s" % (self.lab_names[a], self.lab_names[b])
                name = self.name("SZ")
            else:
                kind = rng.choice(("ZP", "RAM", "K", "K16"))
                if not self.equ[kind]:
                    return self.equ_line()
                _, base, bval = rng.choice(self.equ[kind])
                limit = {"ZP": 0xFC, "RAM": 0x1FFF, "K": 0xFF, "K16": 0xFFFF}[kind]
                off = rng.randint(1, 6)
                if rng.random() < 0.3:
                    k = rng.randint(2, 4)
                    if bval + off * k <= limit:
                        value = bval + off * k
                        expr = "%s+%d*%d" % (base, off, k)
                    else:
                        return self.equ_line()
                else:
                    if bval + off > limit:
                        return self.equ_line()
                    value = bval + off
                    expr = "%s+%d" % (base, off)
                name = self.name(prefix[kind])
        else:
            name = self.name(prefix[kind])
            if kind in ("K", "BANK") and rng.random() < 0.3:
                expr = str(value)
            elif kind == "K" and rng.random() < 0.15:
                expr = "%" + format(value, "08b")
            else:
                expr = hx(value, digits)
                if rng.random() < 0.2:
                    expr = expr.lower()
        word = "EQU" if rng.random() < 0.75 else "="
        if rng.random() < 0.1:
            word = word.lower()
        self.add_equ(kind, name, value)
        self.put("%s %s %s%s" % (name, word, expr, self.tail()),
                 "%s = %s" % (name, expr))

    def data_line(self):
        rng = self.rng
        label = None
        if rng.random() < 0.55:
            label = self.name(rng.choice(DATA_PREFIX))
            self.define_label(label)
        r = rng.random()
        if r < 0.12:
            self.reserve_line(label)
            return
        words = r > 0.62
        items = []
        size = 0
        n = rng.randint(1, 10)
        for _ in range(n):
            if size > 40:
                break
            if not words and rng.random() < 0.12:
                s = self.string()[:60 - size]
                items.append(("str", s))
                size += len(s)
                continue
            kind = rng.random()
            if words:
                if kind < 0.35:
                    items.append(("num", rng.randint(0, 0xFFFF), 4))
                elif kind < 0.55:
                    items.append(("equ", rng.choice(("RAM", "K16", "ZP", "K"))))
                else:
                    items.append(("word",))
                size += 2
            else:
                if kind < 0.45:
                    items.append(("num", rng.randint(0, 255), 2))
                elif kind < 0.6:
                    items.append(("equ", rng.choice(("ZP", "K", "BANK"))))
                else:
                    items.append(("byte", rng.choice(("<", ">", "/"))))
                size += 1
        if words:
            forms = ["DCW", "DC.W"] + (["DW"] if label else [])
        else:
            forms = ["DCB", "DC.B", "DC"] + (["DB"] if label else [])
        op = rng.choice(forms)
        self.items.append(Stmt("data", len(self.items), self.loc,
                               (label, op, words, items, self.tail())))
        self.advance(size)

    def string(self):
        rng = self.rng
        parts = []
        for _ in range(rng.randint(1, 5)):
            w = rng.choice(WORDS)
            if rng.random() < 0.3:
                w = w.upper()
            parts.append(w)
        s = " ".join(parts)
        if rng.random() < 0.4:
            s += rng.choice(STRING_PUNCT)
        if rng.random() < 0.15:
            pos = rng.randrange(len(s))
            s = s[:pos] + rng.choice(";,") + s[pos:]
        return s[:40]

    def reserve_line(self, label):
        rng = self.rng
        n = rng.randint(1, 32)
        r = rng.random()
        if r < 0.25:
            op, size = "DS", n
        elif r < 0.45:
            op, size = "DSB", n
        elif r < 0.6:
            op, size = "DS.B", n
        elif r < 0.8:
            op, size = "DSW", 2 * n
        else:
            op, size = "DS.W", 2 * n
        pre = label + " " if label else self.indent()
        self.put("%s%s %d%s" % (pre, self.qcase(op), n, self.tail()),
                 "%s .fill %d, 0" % (label or "       ", size))
        self.advance(size)

    # ------------------------------------------------------------ instructions

    def instruction(self):
        rng = self.rng
        r = rng.random()
        # the weights: loads and stores first, then flow of control
        if r < 0.10:
            self.implied()
        elif r < 0.13:
            self.accumulator()
        elif r < 0.27:
            self.immediate()
        elif r < 0.29:
            self.rep_sep()
        elif r < 0.55:
            self.group1()
        elif r < 0.63:
            self.index_ops()
        elif r < 0.69:
            self.rmw_ops()
        elif r < 0.81:
            self.branch()
        elif r < 0.84:
            self.stmt("brl", 3, ())
        elif r < 0.91:
            self.jumps()
        else:
            self.misc()

    def stmt(self, kind, size, args, label=None):
        self.items.append(Stmt(kind, len(self.items), self.loc,
                               (label, self.tail()) + tuple(args)))
        self.advance(size)

    def implied(self):
        mn = self.rng.choice(IMPLIED)
        self.put(self.indent() + self.qcase(mn) + self.tail(),
                 "        " + mn.lower())
        self.advance(1)

    def accumulator(self):
        mn = self.rng.choice(("ASL", "LSR", "ROL", "ROR", "INC", "DEC"))
        self.put(self.indent() + self.qcase(mn) + self.tail(),
                 "        %s a" % mn.lower())
        self.advance(1)

    def immediate(self):
        rng = self.rng
        r = rng.random()
        if r < 0.65:
            mn = rng.choice(GROUP1[:-1])
            wide = self.m16
        elif r < 0.72:
            mn = "BIT"
            wide = self.m16
        else:
            mn = rng.choice(("LDX", "LDY", "CPX", "CPY"))
            wide = self.x16
        self.stmt("imm", 3 if wide else 2, (mn, wide))

    def rep_sep(self):
        rng = self.rng
        bits = rng.choice((0x20, 0x10, 0x30))
        rep = rng.random() < 0.5
        mn = "REP" if rep else "SEP"
        t = ["        %s #$%02x" % (mn.lower(), bits)]
        if bits & 0x20:
            self.m16 = rep
            t.append("        .al" if rep else "        .as")
        if bits & 0x10:
            self.x16 = rep
            t.append("        .xl" if rep else "        .xs")
        num = "$%02X" % bits if rng.random() < 0.8 else "%" + format(bits, "08b")
        self.put("%s%s #%s%s" % (self.indent(), self.qcase(mn), num, self.tail()),
                 "\n".join(t))
        self.advance(2)

    def address(self, mn, form, widths, classes=None):
        """An address operand: pick a width now, its target later."""
        rng = self.rng
        w = rng.choice(widths)
        if classes is None:
            if w == 1:
                cls = "zp"
            elif w == 2:
                cls = rng.choices(("lab", "ram", "zpw"), (6, 3, 1))[0]
            else:
                cls = rng.choices(("labl", "wram"), (3, 1))[0]
        else:
            cls = rng.choice(classes)
        self.stmt("addr", 1 + w, (mn, form, w, cls))

    def group1(self):
        rng = self.rng
        mn = rng.choice(GROUP1)
        r = rng.random()
        if r < 0.22:
            self.address(mn, "g1", (1, 2, 2, 3))
        elif r < 0.40:
            self.address(mn, "g1x", (1, 2, 2, 3))
        elif r < 0.50:
            self.address(mn, "g1y", (2,), ("lab", "ram", "zpy"))
        elif r < 0.56:
            self.stmt("sr", 2, (mn,))
        else:
            form = rng.choice(("(e)", "(e,X)", "(e),Y", "(e,S),Y", "[e]", "[e],Y"))
            self.stmt("ind", 2, (mn, form))

    def index_ops(self):
        rng = self.rng
        mn = rng.choice(("LDX", "LDY", "STX", "STY", "CPX", "CPY"))
        r = rng.random()
        if r < 0.6 or mn in ("CPX", "CPY"):
            self.address(mn, "nol", (1, 2))
        elif mn in ("LDX", "LDY"):
            self.address(mn, "nolxy", (1, 2))
        else:
            self.address(mn, "dpidx", (1,))

    def rmw_ops(self):
        rng = self.rng
        mn = rng.choice(("ASL", "LSR", "ROL", "ROR", "INC", "DEC", "BIT", "STZ",
                         "TRB", "TSB"))
        if mn in ("TRB", "TSB") or rng.random() < 0.55:
            self.address(mn, "nol", (1, 2))
        else:
            self.address(mn, "nolx", (1, 2))

    def branch(self):
        rng = self.rng
        mn = rng.choice(BRANCHES)
        if (self.last_minus is not None and rng.random() < 0.25
                and self.bank(self.last_minus) == self.bank()
                and self.loc + 2 - self.last_minus <= 128):
            self.put("%s%s -%s" % (self.indent(), self.qcase(mn), self.tail()),
                     "        %s -" % mn.lower())
            self.advance(2)
            return
        if rng.random() < 0.03:
            k = rng.choice((2, 3, 4, 5, 6, 8, 10, 16, -2, -4, -8))
            if (self.loc & 0xFFFF) + k >= 0x8000 and (self.loc & 0xFFFF) + k <= 0xFFFF:
                e = "*%+d" % k
                self.put("%s%s %s%s" % (self.indent(), self.qcase(mn), e, self.tail()),
                         "        %s %s" % (mn.lower(), e))
                self.advance(2)
                return
        self.stmt("rel", 2, (mn,))

    def jumps(self):
        rng = self.rng
        r = rng.random()
        if r < 0.30:
            self.stmt("jsr", 3, ())
        elif r < 0.45:
            self.stmt("jmp", 3, ())
        elif r < 0.62:
            self.stmt("jsl", 4, ())
        elif r < 0.74:
            self.stmt("jml", 4, (rng.choice(("JML", "JMP.L", "JMP")),))
        elif r < 0.82:
            self.stmt("jind", 3, ("JMP",))
        elif r < 0.88:
            self.stmt("jind", 3, ("JML",))
        else:
            self.stmt("jindx", 3, (rng.choice(("JMP", "JSR")),))

    def misc(self):
        rng = self.rng
        r = rng.random()
        if r < 0.25:
            self.stmt("mv", 3, (rng.choice(("MVN", "MVP")),))
        elif r < 0.5:
            self.stmt("pea", 3, ())
        elif r < 0.7:
            self.stmt("pei", 2, ())
        else:
            # PER reaches back to a label of this bank
            self.stmt("per", 3, ())

    # ------------------------------------------------------------ banks

    def bank_end(self):
        b = self.bank()
        if b == 0xFF:
            sys.exit("the program outgrows the 24-bit address space; use fewer lines")
        nxt = ((b + 1) & 0xFF) << 16 | 0x8000
        if b == (ORIGIN >> 16) & 0xFF:
            self.header()
        else:
            self.put("; end of bank $%02X" % b, "; end of bank $%02X" % b)
            q = "        PAD" if self.rng.random() < 0.5 else "        PAD $8000"
            self.put(q, "        .fill $%06X-*, 0" % (((b + 1) & 0xFF) << 16))
        self.put("", "        .here\n        .logical $%06X" % nxt)
        self.loc = nxt
        self.since_label = 0
        self.label_line()
        if self.rng.random() < 0.5:
            self.binary()

    def binary(self):
        """Tiles included from a file, under a label of their own line."""
        self.label_line("data")
        name = self.rng.choice(sorted(BINARIES))
        size = len(BINARIES[name])
        q = "        BIN %s" % (name if self.rng.random() < 0.3 else name.lower())
        self.put(q, '        .binary "%s"' % name)
        self.loc += size
        self.since_label += size

    def header(self):
        """The internal cartridge header at $00FFC0-$00FFFF."""
        b0 = self.bank_lab.get(0, [])
        codes = [n for n in b0 if self.lab_names[n].split("_")[0] in CODE_PREFIX]
        vec = {v: self.lab_names[self.rng.choice(codes)] for v in
               ("COP", "BRK", "ABORT", "NMI", "IRQ")}
        start = self.lab_names[0]
        title = (TITLE + " " * 20)[:20] + "0"
        lines = [
            ("; internal cartridge header", "; internal cartridge header"),
            ("        PAD $FFC0", "        .fill $00FFC0-*, 0"),
            ('HDR_TITLE DCB "%s"' % title, 'HDR_TITLE .text "%s"' % title),
            ("        DCB $20,$00,$0B,$00,$%02X,$00,$%02X ; map, type, rom, ram, country, maker, version"
             % (COUNTRY, (VERSION - 1) & 0xFF),
             "        .byte $20,$00,$0B,$00,$%02X,$00,$%02X" % (COUNTRY, (VERSION - 1) & 0xFF)),
            ("        DCW $FFFF,$0000 ; checksum complement, checksum",
             "        .word $FFFF,$0000"),
            ("VECTORS DCW $0000,$0000,%s,%s,%s,%s,$0000,%s"
             % (vec["COP"], vec["BRK"], vec["ABORT"], vec["NMI"], vec["IRQ"]),
             "VECTORS .word $0000,$0000,%s,%s,%s,%s,$0000,%s"
             % (vec["COP"], vec["BRK"], vec["ABORT"], vec["NMI"], vec["IRQ"])),
            ("        DCW $0000,$0000,%s,$0000,%s,%s,%s,%s"
             % (vec["COP"], vec["ABORT"], vec["NMI"], start, vec["IRQ"]),
             "        .word $0000,$0000,%s,$0000,%s,%s,%s,%s"
             % (vec["COP"], vec["ABORT"], vec["NMI"], start, vec["IRQ"])),
        ]
        for q, t in lines:
            self.put(q, t)
        self.loc = 0x010000
        self.header_done = True

    # ------------------------------------------------------------ phase one

    def opening(self, comment):
        """The first lines of a program: its comment, the origin and the
        header values."""
        self.header_done = False
        self.put(comment, '        .cpu "65816"')
        self.put("        ORG $%06X" % ORIGIN, "        * = $000000")
        self.put("        NAM %s" % TITLE, "        .logical $%06X" % ORIGIN)
        self.put("        COU %d" % COUNTRY, "        .as")
        self.put("        VER %d" % VERSION, "        .xs")

    def step(self):
        """One line (or label line) of the mix."""
        rng = self.rng
        if self.since_label > 80:
            self.label_line()
            return
        low = self.loc & 0xFFFF
        r = rng.random()
        if r < 0.60:
            self.instruction()
        elif r < 0.70:
            if rng.random() < 0.06:
                self.label_line("minus")
            elif rng.random() < 0.4 and low < 0xF000 and rng.random() < 0.01:
                self.align()
            else:
                self.label_line()
        elif r < 0.80:
            self.data_line()
        elif r < 0.90:
            self.comment_line()
        elif r < 0.95:
            self.equ_line()
        else:
            self.blank_line()

    def generate(self):
        rng = self.rng
        self.opening("; benchmark program, %d lines" % self.target)
        self.label_line()
        for _ in range(8):
            self.equ_line()
        self.binary()
        limit0 = 0xFFC0 - 160
        reserve = 24
        while len(self.items) < self.target - reserve:
            low = self.loc & 0xFFFF
            if low > (limit0 if self.bank() == 0 else 0xFFFF - 160):
                self.bank_end()
                continue
            self.step()
        if not self.header_done:
            self.header()
        while len(self.items) < self.target:
            self.comment_line()

    def generate_bins(self):
        """Nothing but BIN lines of the two smaller tile files, named in
        either case, and what closes each bank."""
        rng = self.rng
        self.opening("; benchmark program of BIN lines, %d lines" % self.target)
        self.label_line()
        names = ("TILES0.BIN", "TILES1.BIN")
        reserve = 24
        while len(self.items) < self.target - reserve:
            low = self.loc & 0xFFFF
            if low > (0xFFC0 - 160 if self.bank() == 0 else 0xFFFF - 160):
                self.bank_end()
                continue
            name = rng.choice(names)
            q = "        BIN %s" % (name if rng.random() < 0.5 else name.lower())
            self.put(q, '        .binary "%s"' % name)
            self.loc += len(BINARIES[name])
        if not self.header_done:
            self.header()
        while len(self.items) < self.target:
            self.comment_line()

    def align(self):
        """A page-aligned table: PAD to the next page, then its label."""
        b = self.bank()
        target = ((self.loc & 0xFFFF) + 0x100) & 0xFF00
        self.put("        PAD $%04X" % target,
                 "        .fill $%06X-*, 0" % (b << 16 | target))
        self.since_label += target - (self.loc & 0xFFFF)
        self.loc = b << 16 | target
        self.label_line("data")

    # ------------------------------------------------------------ phase two

    def labels_near(self, loc, lo, hi):
        """Labels of loc's bank with addresses in [lo, hi]."""
        b = self.bank(loc)
        addrs = self.bank_addr.get(b, [])
        i = bisect.bisect_left(addrs, lo)
        j = bisect.bisect_right(addrs, hi)
        return self.bank_lab[b][i:j]

    def same_bank_label(self, loc):
        return self.rng.choice(self.bank_lab[self.bank(loc)])

    def is_forward(self, idx, def_idx):
        return def_idx >= idx

    def pick_equ(self, kind):
        return self.rng.choice(self.equ[kind])

    def resolve_address(self, s):
        """Operand of an address form: (QUORBEL suffix, QUORBEL expr, 64tass width
        prefix, 64tass expr)."""
        label, tail, mn, form, w, cls = s.args
        rng = self.rng
        no_d, no_a, no_l = FORM_FLAGS[form]
        preset = PRESET_LONG_ONLY if (no_d and no_a) else PRESET
        for _ in range(20):
            known = True
            bank0 = True
            if cls == "lab":
                n = self.same_bank_label(s.loc)
                name, value = self.lab_names[n], self.lab_addr[n]
                known = not self.is_forward(s.idx, self.lab_idx[n])
                off = rng.randint(1, 8) if rng.random() < 0.2 else 0
                if off and ((value + off) & 0xFFFF) >= off:
                    name, value = "%s+%d" % (name, off), value + off
                bank0 = (value >> 16) == 0
            elif cls == "labl":
                n = rng.randrange(len(self.lab_names))
                name, value = self.lab_names[n], self.lab_addr[n]
                known = not self.is_forward(s.idx, self.lab_idx[n])
            elif cls in ("zp", "zpw", "zpy"):
                if rng.random() < 0.2:
                    value = rng.randint(0, 255)
                    name = hx(value, 2)
                else:
                    i, name, value = self.pick_equ("ZP")
                    known = not self.is_forward(s.idx, i)
                    if rng.random() < 0.15 and value + 2 <= 255:
                        name, value = name + "+2", value + 2
            elif cls == "ram":
                if rng.random() < 0.2:
                    value = rng.randint(0x100, 0x1FFF)
                    name = hx(value, 4)
                else:
                    i, name, value = self.pick_equ("RAM")
                    known = not self.is_forward(s.idx, i)
            elif cls == "wram":
                if rng.random() < 0.2:
                    value = rng.randint(0x7E0000, 0x7FFFFF)
                    name = hx(value, 6)
                else:
                    i, name, value = self.pick_equ("WRAM")
                    known = not self.is_forward(s.idx, i)
            else:
                raise ValueError(cls)
            # without a suffix, pass 1 sizes a forward operand by the preset
            # and pass 2 by its value: both must give the width wanted
            auto = auto_width(value, s.loc, no_d, no_a, no_l)
            if not known and auto != preset:
                auto = None
            # a suffix is needed when the automatic width differs; one may be
            # written anyway where it is legal
            suffix = None
            if auto != w or (cls != "labl" and rng.random() < 0.1):
                if w == 1 and byte_range(value) and not no_d:
                    suffix = ".B"
                elif w == 2 and word_range(value) and not no_a:
                    suffix = ".W"
                elif w == 3 and not no_l:
                    suffix = ".L"
                if suffix is None:
                    if auto != w:
                        continue
            if suffix is None and auto != w:
                continue
            if w == 2 and cls == "lab" and not bank0:
                texpr = "<>" + (name if "+" not in name else "(%s)" % name)
            else:
                texpr = name
            return suffix, name, {1: "@b ", 2: "@w ", 3: "@l "}[w], texpr
        raise RuntimeError("no operand for %s %s at %06X" % (mn, form, s.loc))

    def render(self, s):
        rng = self.rng
        k = s.kind
        ind = self.indent()
        if k == "data":
            return self.render_data(s)
        label, tail = s.args[0], s.args[1]
        pre_q = (label + " ") if label else ind
        pre_t = (label + " ") if label else "        "
        a = s.args[2:]
        if k == "addr":
            mn, form, w, cls = a
            suffix, qe, tw, te = self.resolve_address(s)
            qmn = self.qcase(mn + (suffix or ""))
            if form in ("nolxy", "dpidx"):
                idx = ",Y" if mn in ("LDX", "STX") else ",X"
            else:
                idx = FORM_INDEX[form]
            qidx = idx.lower() if rng.random() < 0.1 else idx
            return ("%s%s %s%s%s" % (pre_q, qmn, qe, qidx, tail),
                    "%s%s %s%s%s" % (pre_t, mn.lower(), tw, te, idx.lower()))
        if k == "imm":
            mn, wide = a
            qe, te, need_w = self.immediate_operand(s, wide)
            qmn = mn + (".W" if need_w else "")
            return ("%s%s #%s%s" % (pre_q, self.qcase(qmn), qe, tail),
                    "%s%s #%s" % (pre_t, mn.lower(), te))
        if k == "sr":
            mn, = a
            qmn, e = self.small_operand(s)
            return ("%s%s %s,S%s" % (pre_q, self.qcase(mn + qmn), e, tail),
                    "%s%s %s,s" % (pre_t, mn.lower(), e))
        if k == "ind":
            mn, form = a
            if form == "(e,S),Y":
                e = self.small_operand(s, suffix_ok=False)[1]
            else:
                e = self.zp_any()
            return ("%s%s %s%s" % (pre_q, self.qcase(mn), form.replace("e", e), tail),
                    "%s%s %s" % (pre_t, mn.lower(), form.replace("e", e).lower()
                                 .replace(e.lower(), e)))
        if k == "rel":
            mn, = a
            e = self.branch_target(s.loc, 2, 127, 128)
            return ("%s%s %s%s" % (pre_q, self.qcase(mn), e, tail),
                    "%s%s %s" % (pre_t, mn.lower(), e))
        if k == "brl":
            e = self.branch_target(s.loc, 3, 32767, 32768)
            return ("%s%s %s%s" % (pre_q, self.qcase("BRL"), e, tail),
                    "%sbrl %s" % (pre_t, e))
        if k in ("jsr", "jmp"):
            n = self.same_bank_label(s.loc)
            e = self.lab_names[n]
            return ("%s%s %s%s" % (pre_q, self.qcase(k.upper()), e, tail),
                    "%s%s %s" % (pre_t, k, e))
        if k == "jsl":
            e = self.lab_names[rng.randrange(len(self.lab_names))]
            return ("%s%s %s%s" % (pre_q, self.qcase("JSL"), e, tail),
                    "%sjsl %s" % (pre_t, e))
        if k == "jml":
            word, = a
            n = rng.randrange(len(self.lab_names))
            if word == "JMP":
                # the automatic width is long only for a label known to lie
                # in another bank above bank 0
                b = self.bank(s.loc)
                if b >= 2 and rng.random() < 0.7:
                    n = rng.randrange(self.bank_lab[1][0], self.bank_lab[b][0])
                else:
                    word = "JML"
            e = self.lab_names[n]
            return ("%s%s %s%s" % (pre_q, self.qcase(word), e, tail),
                    "%sjml %s" % (pre_t, e))
        if k == "jind":
            word, = a
            e = self.ram_any(s)
            tt = "jmp (%s)" % e if word == "JMP" else "jmp [%s]" % e
            return ("%s%s (%s)%s" % (pre_q, self.qcase(word), e, tail),
                    "%s%s" % (pre_t, tt))
        if k == "jindx":
            word, = a
            b = self.bank(s.loc)
            if b == 0 and rng.random() < 0.6:
                n = rng.choice(self.bank_lab[0])
                e = te = self.lab_names[n]
            else:
                e = self.ram_any(s)
                te = e if b == 0 else "%s+$%02X0000" % (e, b)
            return ("%s%s (%s,X)%s" % (pre_q, self.qcase(word), e, tail),
                    "%s%s (%s,x)" % (pre_t, word.lower(), te))
        if k == "mv":
            mn, = a
            e1 = self.bank_operand()
            e2 = self.bank_operand()
            return ("%s%s %s,%s%s" % (pre_q, self.qcase(mn), e1, e2, tail),
                    "%s%s %s,%s" % (pre_t, mn.lower(), e1, e2))
        if k == "pea":
            r = rng.random()
            if r < 0.5:
                n = self.same_bank_label(s.loc)
                e = self.lab_names[n]
                te = e if self.bank(s.loc) == 0 else "<>" + e
            elif r < 0.8:
                e = te = self.ram_any(s)
            else:
                v = rng.randint(0, 0xFFFF)
                e = te = hx(v, 4)
            return ("%s%s %s%s" % (pre_q, self.qcase("PEA"), e, tail),
                    "%spea %s" % (pre_t, te))
        if k == "pei":
            e = self.zp_any()
            return ("%s%s (%s)%s" % (pre_q, self.qcase("PEI"), e, tail),
                    "%spei (%s)" % (pre_t, e))
        if k == "per":
            cands = self.labels_near(s.loc, (s.loc & 0xFF0000) | 0x8000, s.loc)
            cands = [n for n in cands if self.lab_idx[n] < s.idx]
            if not cands:
                return ("%s%s #$0000%s" % (pre_q, self.qcase("PER.W"), tail),
                        "%sper *+3" % pre_t)
            e = self.lab_names[rng.choice(cands)]
            return ("%s%s #%s-*-3%s" % (pre_q, self.qcase("PER.W"), e, tail),
                    "%sper %s" % (pre_t, e))
        raise ValueError(k)

    def zp_any(self):
        if self.rng.random() < 0.2:
            return hx(self.rng.randint(0, 255), 2)
        return self.pick_equ("ZP")[1]

    def ram_any(self, s):
        if self.rng.random() < 0.2:
            return hx(self.rng.randint(0x100, 0x1FFF), 4)
        return self.pick_equ("RAM")[1]

    def bank_operand(self):
        r = self.rng.random()
        if r < 0.5 and self.equ["BANK"]:
            return self.pick_equ("BANK")[1]
        return hx(self.rng.choice((0x7E, 0x7F, 0x00, 0x01)), 2)

    def small_operand(self, s, suffix_ok=True):
        """A stack offset: a literal or a small constant (".B" when forward)."""
        rng = self.rng
        if rng.random() < 0.5 or not self.equ["K"]:
            return "", str(rng.randint(1, 15)) if rng.random() < 0.5 \
                else hx(rng.randint(1, 15), 2)
        cands = [e for e in self.equ["K"] if e[2] <= 255]
        i, name, value = rng.choice(cands)
        if i >= s.idx:
            if not suffix_ok:
                return "", name
            return ".B", name
        return "", name

    def immediate_operand(self, s, wide):
        """(QUORBEL text, 64tass text, whether ".W" is written)."""
        rng = self.rng
        r = rng.random()
        if not wide:
            if r < 0.35:
                v = rng.randint(0, 255)
                e = rng.choice((hx(v, 2), str(v), "%" + format(v, "08b")))
            elif r < 0.4:
                e = "-1"
            elif r < 0.6:
                e = self.pick_equ(rng.choice(("K", "ZP")))[1]
            else:
                n = rng.randrange(len(self.lab_names))
                op = rng.choice(("<", ">", "/"))
                e = (self.lab_names[n] + "/65536") if op == "/" else op + self.lab_names[n]
            return e, e, False
        if r < 0.3:
            v = rng.randint(0, 0xFFFF)
            e = hx(v, 4)
            return e, e, v <= 255 or rng.random() < 0.5
        if r < 0.55:
            e = self.pick_equ(rng.choice(("K16", "RAM", "K")))[1]
            return e, e, True
        if r < 0.7:
            n = rng.randrange(len(self.lab_names))
            e = rng.choice(("<", ">")) + self.lab_names[n]
            return e, e, True
        # a label's address within its bank
        b0 = self.bank_lab[0]
        if rng.random() < 0.5 or self.bank(s.loc) == 0:
            e = self.lab_names[rng.choice(b0)]
            return e, e, True
        n = rng.randrange(len(self.lab_names))
        if self.lab_idx[n] >= s.idx or self.bank(self.lab_addr[n]) == 0:
            e = self.lab_names[rng.choice(b0)]
            return e, e, True
        e = "%s-%d*65536" % (self.lab_names[n], self.bank(self.lab_addr[n]))
        return e, e, True

    def branch_target(self, loc, size, fwd, back):
        nxt = loc + size
        lo = max(nxt - back, (loc & 0xFF0000) | 0x8000)
        hi = min(nxt + fwd, (loc & 0xFF0000) | 0xFFFF)
        cands = self.labels_near(loc, lo, hi)
        if not cands:
            raise RuntimeError("no branch target near %06X" % loc)
        return self.lab_names[self.rng.choice(cands)]

    def render_data(self, s):
        rng = self.rng
        label, op, words, items, tail = s.args
        qs, ts = [], []
        has_str = False
        for it in items:
            kind = it[0]
            if kind == "str":
                qs.append('"%s"' % it[1])
                ts.append('"%s"' % it[1])
                has_str = True
            elif kind == "num":
                v, digits = it[1], it[2]
                r = rng.random()
                if r < 0.6:
                    e = hx(v, digits)
                elif r < 0.9 or words:
                    e = str(v)
                else:
                    e = "%" + format(v, "08b")
                qs.append(e)
                ts.append(e)
            elif kind == "equ":
                kinds = [k for k in (it[1],) if self.equ[k]] or ["ZP"]
                e = self.pick_equ(kinds[0])[1]
                qs.append(e)
                ts.append(e)
            elif kind == "byte":
                n = rng.randrange(len(self.lab_names))
                name = self.lab_names[n]
                e = name + "/65536" if it[1] == "/" else it[1] + name
                qs.append(e)
                ts.append(e)
            elif kind == "word":
                n = rng.randrange(len(self.lab_names))
                b = self.bank(self.lab_addr[n])
                if b == 0:
                    e = self.lab_names[n]
                elif self.lab_idx[n] < s.idx:
                    e = "%s-%d*65536" % (self.lab_names[n], b)
                else:
                    e = self.lab_names[rng.choice(self.bank_lab[0])]
                qs.append(e)
                ts.append(e)
        sep = ", " if (rng.random() < 0.3 and (op.startswith("DC.") or op == "DC"
                                                or label)) else ","
        qop = self.qcase(op)
        if label:
            q = "%s %s %s%s" % (label, qop, sep.join(qs), tail)
        else:
            q = "%s%s %s%s" % (self.indent(), qop, sep.join(qs), tail)
        top = ".text" if has_str else (".word" if words else ".byte")
        t = "%s %s %s" % (label or "       ", top, ", ".join(ts))
        return q, t

    # ------------------------------------------------------------ output

    def rendered(self, it):
        """The two texts of an item: a statement rendered (some in lower
        case, as names are told apart without regard to case), or a pair of
        fixed lines as it stands."""
        if not isinstance(it, Stmt):
            return it
        q, t = self.render(it)
        if '"' not in q and self.rng.random() < 0.04:
            q = q.lower()
        return q, t

    def write(self, qpath, tpath):
        qout = []
        tout = []
        for it in self.items:
            q, t = self.rendered(it)
            qout.append(q)
            tout.append(t)
        for q in qout:
            assert len(q) <= 255 and "\n" not in q, q
        write_lines(qpath, qout, "\r\n")
        tout.append("        .here")
        write_lines(tpath, tout, "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("lines", type=int)
    ap.add_argument("outdir")
    ap.add_argument("--seed", type=int, default=65816)
    ap.add_argument("--name")
    ap.add_argument("--bins", action="store_true",
                    help="a program of BIN lines only")
    args = ap.parse_args()
    stem = args.name or ("bin%d" if args.bins else "b%d") % args.lines
    g = Generator(args.lines, args.seed)
    if args.bins:
        g.generate_bins()
    else:
        g.generate()
    os.makedirs(args.outdir, exist_ok=True)
    g.write(os.path.join(args.outdir, stem + ".asm"),
            os.path.join(args.outdir, stem + ".s"))
    write_binaries(args.outdir)
    print("%s: %d lines, %d labels, %d constants, ends at $%06X"
          % (stem, len(g.items), len(g.lab_names),
             sum(len(v) for v in g.equ.values()), g.loc), file=sys.stderr)


if __name__ == "__main__":
    main()
