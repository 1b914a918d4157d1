#!/usr/bin/env python3
"""Generate the macro benchmark program and its expanded twin.

    macrogen.py LINES OUTDIR [--seed N] [--name STEM]

writes, for the program of LINES lines read from the file:
  OUTDIR/STEM.asm    the macro program: macro definitions, calls (nested,
                     with parameters, \\NAME, \\1..\\9, \\@, \\\\, local labels,
                     "-" and "+" in bodies) and conditional blocks (IF,
                     IFDEF, IFNDEF, ELSE, ENDIF on --define names, numbers
                     and earlier labels, nested) whose false branches hold
                     lines that would add bytes or errors if they were active;
  OUTDIR/STEMx.asm   its expanded twin, written by this generator: every
                     call replaced by its expansion, every false branch,
                     conditional word and definition removed (plain
                     language only, the same bytes);
  OUTDIR/STEMx.s     the twin in 64tass's language;
  OUTDIR/STEM.json   the counts: lines read, lines assembled, lines from
                     expansions, lines in false branches, lines of bodies.
STEM defaults to m<LINES>.  Both QUORBEL programs take the options of
DEFINES below.

The program is the plain benchmark's (gen.py): the same statements, banks,
header and operand rules, of which a third of the lines assembled come from
expansions and a tenth of the lines read sit in false branches.  A local
label ".X" of expansion N (full name "@N.X") is the label "ATN_X" in the
twin.
"""

import argparse
import json
import os
import re
import sys

from gen import Generator, hx, write_binaries, write_lines

# The --define options of both programs and their values.
DEFINES = {"PAL": 1, "DEBUG": 0, "LEVELS": 3}
DEFINE_OPTIONS = ["--define=PAL", "--define=DEBUG=0", "--define=LEVELS=3"]

EXPANDED_SHARE = 1 / 3      # of the lines assembled
FALSE_SHARE = 1 / 10        # of the lines read

W = {1: "@b ", 2: "@w ", 3: "@l "}

# name, parameters, body (as written in the definition)
MACROS = [
    ("SETW", "DST,VAL", [
        "        REP #$20",
        "        LDA.W #\\VAL",
        "        STA \\DST"]),
    ("PAIRW", "P,Q,V", [
        "        SETW \\P,\\V",
        "        setw \\Q, \\V+1"]),
    ("QUADW", "P,Q,R,S,V", [
        "        PAIRW \\1,\\2,\\V",
        "        PairW \\R,\\S,\\5+2"]),
    ("VWAIT", "", [
        "-       LDA $4212",
        "        BPL -"]),
    ("FETCH", "SRC,W", [
        "        LDA\\W \\SRC",
        "        TAX"]),
    ("MEMFILL", "DST,COUNT,VAL", [
        "        SEP #$20",
        "        REP #$10",
        "        LDA #\\VAL",
        "        LDX.W #\\COUNT",
        ".loop   STA \\DST,X",
        "        DEX",
        "        BPL .loop",
        "        BRA +",
        "        DCB \\VAL,\\VAL",
        "+       NOP"]),
    ("FARCALL", "TARGET", [
        "        PHB",
        "        JSL \\TARGET",
        "BACK\\@  PLB"]),
    ("PTRTAB", "LBL,P1,P2,P3", [
        "\\LBL    DCL \\P1,\\P2,\\P3",
        "        DCB <\\2,>\\3,\\4/65536"]),
    ("MSGTXT", "LBL,TEXT", [
        "\\LBL    DCB \\TEXT,0",
        "        DCB \"\\\\\\q\"",
        "        DCL \\@"]),
    ("STEPV", "FLAG,DST", [
        "        IF \\FLAG",
        "        INC \\DST",
        "        ELSE",
        "        DEC \\DST",
        "        ENDIF"]),
    ("HILO", "V,VAL", [
        "        REP #$10",
        "        LDX.W #\\val",
        "        LDY.W #\\V"]),
    ("KICKDMA", "CH,SRC", [
        "        SEP #$20",
        "        LDA #\\CH",
        "        STA $420B",
        "        LDA.L \\SRC"]),
    ("FRAME", "SRC,DST", [
        "        VWAIT",
        "        FETCH \\SRC",
        "        ZEROW \\DST"]),
]

# ZEROW is defined under IFDEF PAL; the ELSE branch holds another body.
ZEROW = ("ZEROW", "DST", ["        STZ \\DST", "        STZ \\DST+1"])
ZEROW_OTHER = ["        STZ \\DST+8", "        STZ \\DST+9", "        NOP"]

CALL_WEIGHTS = {"SETW": 10, "PAIRW": 6, "QUADW": 3, "VWAIT": 5, "FETCH": 8,
                "MEMFILL": 5, "FARCALL": 6, "PTRTAB": 4, "MSGTXT": 4,
                "STEPV": 6, "HILO": 5, "KICKDMA": 4, "FRAME": 4, "ZEROW": 5}

PARAMS = {m[0]: [p for p in m[1].split(",") if p] for m in MACROS + [ZEROW]}
BODIES = {m[0]: m[2] for m in MACROS + [ZEROW]}


def substitute(line, params, args, n):
    """A body line with its arguments: \\NAME (the longest parameter that
    matches, in any case), \\1..\\9, \\@ the expansion's number, \\\\ one
    backslash; any other backslash stays."""
    out = []
    i = 0
    while i < len(line):
        c = line[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        nx = line[i + 1] if i + 1 < len(line) else ""
        if nx == "\\":
            out.append("\\")
            i += 2
        elif nx == "@":
            out.append(str(n))
            i += 2
        elif nx and nx in "123456789":
            k = int(nx)
            out.append(args[k - 1] if k <= len(args) else "")
            i += 2
        else:
            best = None
            for k, p in enumerate(params):
                if line[i + 1:i + 1 + len(p)].upper() == p.upper() and (
                        best is None or len(p) > len(params[best])):
                    best = k
            if best is None:
                out.append("\\")
                i += 1
            else:
                out.append(args[best] if best < len(args) else "")
                i += 1 + len(params[best])
    return "".join(out)


def split_args(operand):
    """Arguments: split at commas outside quotes, parentheses and brackets,
    each trimmed of spaces."""
    args, cur, depth, quoted = [], [], 0, False
    for c in operand:
        if c == '"':
            quoted = not quoted
        elif not quoted and c in "([":
            depth += 1
        elif not quoted and c in ")]":
            depth -= 1
        elif c == "," and not quoted and depth == 0:
            args.append("".join(cur).strip(" "))
            cur = []
            continue
        cur.append(c)
    args.append("".join(cur).strip(" "))
    return args


def localize(line, n):
    """The twin's name of the local labels of expansion n."""
    return re.sub(r"(?<![A-Za-z0-9_])\.([A-Za-z_][A-Za-z0-9_]*)",
                  lambda m: "AT%d_%s" % (n, m.group(1).upper()), line)


class MacroOnly:
    """A line of the macro program only (definitions, conditional words,
    calls, false branches)."""
    __slots__ = ("text",)

    def __init__(self, text):
        self.text = text


class TwinOnly:
    """A line of the expanded twin only (expanded lines)."""
    __slots__ = ("q", "t")

    def __init__(self, q, t):
        self.q = q
        self.t = t


class MacroGenerator(Generator):
    def __init__(self, lines, seed):
        super().__init__(lines, seed)
        self.expn = 0          # expansions so far (the number of \@)
        self.n_twin_only = 0
        self.n_exp = 0         # lines assembled from expansions
        self.n_false = 0       # lines read inside false branches
        self.n_body = 0        # lines read inside definitions
        self.n_calls = 0       # call lines read
        self.argw = {}         # argument text -> address width

    # ------------------------------------------------------------ counts

    def lines_read(self):
        return len(self.items) - self.n_twin_only

    def lines_assembled(self):
        return self.lines_read() - self.n_false - self.n_body + self.n_exp

    def mac(self, text, false=False):
        self.items.append(MacroOnly(text))
        if false:
            self.n_false += 1

    def twin(self, q, t):
        self.items.append(TwinOnly(q, t))
        self.n_twin_only += 1

    # ------------------------------------------------------------ definitions

    def definition(self, name, params, body, false=False):
        word = "MACRO" if self.rng.random() < 0.8 else "macro"
        self.mac(("%-7s %s %s" % (name, word, params)).rstrip(), false)
        for line in body:
            self.mac(line, false)
            if not false:
                self.n_body += 1
        self.mac("        ENDM" if self.rng.random() < 0.8 else "        endm", false)

    def definitions(self):
        self.put("; macros", "; macros")
        for name, params, body in MACROS:
            self.definition(name, params, body)
        self.mac("        IFDEF PAL ; the PAL body")
        self.definition(*ZEROW)
        self.mac("        ELSE")
        self.definition(ZEROW[0], ZEROW[1], ZEROW_OTHER, false=True)
        self.mac("        ENDIF")

    # ------------------------------------------------------------ arguments

    def arg_addr(self, allow_ram=True):
        """A direct-page or absolute operand known in pass 1: a constant
        defined earlier or a number."""
        rng = self.rng
        kind = "RAM" if allow_ram and rng.random() < 0.45 else "ZP"
        if rng.random() < 0.2 or not self.equ[kind]:
            if kind == "ZP":
                v = rng.randint(0, 0xF0)
                text, w = hx(v, 2), 1
            else:
                v = rng.randint(0x100, 0x1FF0)
                text, w = hx(v, 4), 2
        else:
            _, text, v = self.pick_equ(kind)
            w = 1 if kind == "ZP" else 2
        self.argw[text] = w
        return text

    def arg_byte(self):
        rng = self.rng
        if rng.random() < 0.5 and self.equ["K"]:
            return self.pick_equ("K")[1]
        v = rng.randint(0, 255)
        return rng.choice((hx(v, 2), str(v)))

    def arg_word(self):
        rng = self.rng
        r = rng.random()
        if r < 0.4:
            return hx(rng.randint(0, 0xFFF0), 4)
        if r < 0.7 and self.equ["K16"]:
            cands = [e for e in self.equ["K16"] if e[2] <= 0xFFF0]
            if cands:
                return rng.choice(cands)[1]
        return self.arg_byte()

    def arg_label(self):
        return self.lab_names[self.rng.randrange(len(self.lab_names))]

    def arg_wram(self):
        if self.rng.random() < 0.3 or not self.equ["WRAM"]:
            return hx(self.rng.randint(0x7E0000, 0x7FFFFF), 6)
        return self.pick_equ("WRAM")[1]

    def call_args(self, name):
        rng = self.rng
        if name == "SETW":
            return [self.arg_addr(), self.arg_word()]
        if name == "PAIRW":
            return [self.arg_addr(), self.arg_addr(), self.arg_word()]
        if name == "QUADW":
            return [self.arg_addr() for _ in range(4)] + [self.arg_word()]
        if name == "VWAIT":
            return []
        if name == "FETCH":
            a = [self.arg_addr()]
            if rng.random() < 0.4:
                a.append(".W")
            return a
        if name == "MEMFILL":
            return [self.arg_addr(), self.arg_word(), self.arg_byte()]
        if name == "FARCALL":
            return [self.arg_label()]
        if name == "PTRTAB":
            return [self.name("PTRS")] + [self.arg_label() for _ in range(3)]
        if name == "MSGTXT":
            return [self.name("MSG"), '"%s"' % self.string()]
        if name == "STEPV":
            return [rng.choice(("1", "0", "PAL", "DEBUG", "LEVELS-3", "LEVELS")),
                    self.arg_addr()]
        if name == "HILO":
            return [self.arg_word(), self.arg_word()]
        if name == "KICKDMA":
            return [str(rng.randint(0, 7)), self.arg_wram()]
        if name == "FRAME":
            return [self.arg_addr(), self.arg_addr()]
        if name == "ZEROW":
            return [self.arg_addr()]
        raise ValueError(name)

    def width(self, text):
        return self.argw[text]

    # ------------------------------------------------------------ expansion

    def lines_of(self, name, a, n):
        """What each body line does: ("asm", 64tass text, size[, label]),
        ("minus", ...), ("local", ...), ("call",), ("cond",), ("skip",)."""
        if name == "SETW":
            self.m16 = True
            dst, val = a
            w = self.width(dst)
            return [("asm", "        rep #$20\n        .al", 2),
                    ("asm", "        lda #%s" % val, 3),
                    ("asm", "        sta %s%s" % (W[w], dst), 1 + w)]
        if name in ("PAIRW", "QUADW"):
            return [("call",), ("call",)]
        if name == "VWAIT":
            return [("minus", "-\n        lda @w $4212", 3),
                    ("asm", "        bpl -", 2)]
        if name == "FETCH":
            src = a[0]
            w = 2 if len(a) > 1 and a[1] == ".W" else self.width(src)
            return [("asm", "        lda %s%s" % (W[w], src), 1 + w),
                    ("asm", "        tax", 1)]
        if name == "MEMFILL":
            dst, count, val = a
            w = self.width(dst)
            self.m16, self.x16 = False, True
            return [("asm", "        sep #$20\n        .as", 2),
                    ("asm", "        rep #$10\n        .xl", 2),
                    ("asm", "        lda #%s" % val, 2),
                    ("asm", "        ldx #%s" % count, 3),
                    ("local", "AT%d_LOOP sta %s%s,x" % (n, W[w], dst), 1 + w),
                    ("asm", "        dex", 1),
                    ("local", "        bpl AT%d_LOOP" % n, 2),
                    ("asm", "        bra *+4", 2),
                    ("asm", "        .byte %s, %s" % (val, val), 2),
                    ("asm", "        nop", 1)]
        if name == "FARCALL":
            return [("asm", "        phb", 1),
                    ("asm", "        jsl %s" % a[0], 4),
                    ("asm", "BACK%d plb" % n, 1, "BACK%d" % n)]
        if name == "PTRTAB":
            lbl, p1, p2, p3 = a
            return [("asm", "%s .long %s, %s, %s" % (lbl, p1, p2, p3), 9, lbl),
                    ("asm", "        .byte <%s, >%s, %s/65536" % (p1, p2, p3), 3)]
        if name == "MSGTXT":
            lbl, text = a
            return [("asm", "%s .text %s, 0" % (lbl, text), len(text) - 1, lbl),
                    ("asm", '        .text "\\\\q"', 3),
                    ("asm", "        .long %d" % n, 3)]
        if name == "STEPV":
            flag, dst = a
            w = self.width(dst)
            if eval(flag, {}, dict(DEFINES)):
                return [("cond",), ("asm", "        inc %s%s" % (W[w], dst), 1 + w),
                        ("cond",), ("skip",), ("cond",)]
            return [("cond",), ("skip",), ("cond",),
                    ("asm", "        dec %s%s" % (W[w], dst), 1 + w), ("cond",)]
        if name == "HILO":
            self.x16 = True
            return [("asm", "        rep #$10\n        .xl", 2),
                    ("asm", "        ldx #%s" % a[1], 3),
                    ("asm", "        ldy #%s" % a[0], 3)]
        if name == "KICKDMA":
            self.m16 = False
            return [("asm", "        sep #$20\n        .as", 2),
                    ("asm", "        lda #%s" % a[0], 2),
                    ("asm", "        sta @w $420B", 3),
                    ("asm", "        lda @l %s" % a[1], 4)]
        if name == "FRAME":
            return [("call",), ("call",), ("call",)]
        if name == "ZEROW":
            w = self.width(a[0])
            return [("asm", "        stz %s%s" % (W[w], a[0]), 1 + w),
                    ("asm", "        stz %s%s+1" % (W[w], a[0]), 1 + w)]
        raise ValueError(name)

    def expand(self, name, args):
        """Expand one call into the twin, as the assembler would."""
        self.expn += 1
        n = self.expn
        params = PARAMS[name]
        # missing arguments are empty; the generator passes no extra ones
        a = args + [""] * (len(params) - len(args))
        plan = self.lines_of(name, a, n)
        for line, what in zip(BODIES[name], plan):
            kind = what[0]
            if kind == "skip":
                continue
            self.n_exp += 1
            if kind == "cond":
                continue
            q = substitute(line, params, args, n)
            if kind == "call":
                words = q.split(None, 1)
                inner = words[0].upper()
                inner_args = split_args(words[1]) if len(words) > 1 else []
                for x in inner_args:
                    if x in self.argw:
                        continue
                    base = x.split("+")[0]
                    if base in self.argw:
                        self.argw[x] = self.argw[base]
                self.expand(inner, inner_args)
                continue
            t, size = what[1], what[2]
            if kind == "local":
                q = localize(q, n)
            if kind == "minus":
                self.last_minus = self.loc
            if len(what) > 3:
                self.define_label(what[3])
            self.twin(q, t)
            self.advance(size)

    def call(self):
        rng = self.rng
        names = list(CALL_WEIGHTS)
        name = rng.choices(names, [CALL_WEIGHTS[k] for k in names])[0]
        args = self.call_args(name)
        sep = ", " if rng.random() < 0.2 else ","
        word = name if rng.random() < 0.8 else name.lower()
        label = None
        if rng.random() < 0.12:
            label = self.name(rng.choice(("LOOP", "INIT", "DRAW", "UPDATE")))
            self.define_label(label)
            self.twin(label, label)
        pre = label + " " if label else self.indent()
        self.mac(("%s%s %s" % (pre, word, sep.join(args))).rstrip() + self.tail())
        self.n_calls += 1
        self.expand(name, args)

    # ------------------------------------------------------------ conditionals

    def condition(self, truth, decidable):
        """(line text, decidable in pass 0) for a condition of the given truth."""
        rng = self.rng
        if not decidable:
            # names an earlier constant or label: pass 0 cannot decide it
            if rng.random() < 0.5 and self.equ["K"]:
                _, name, value = self.pick_equ("K")
                if not truth:
                    return "IF %s-%s" % (name, name), False
                return ("IF %s" % name if value else "IFDEF %s" % name), False
            name = self.arg_label()
            return ("IFDEF %s" % name if truth else "IFNDEF %s" % name), False
        if truth:
            c = rng.choice(("IF 1", "IF PAL", "IF LEVELS", "IF LEVELS-2", "IF $10",
                            "IFDEF PAL", "IFDEF DEBUG", "IFNDEF NTSC", "IFDEF LEVELS"))
        else:
            c = rng.choice(("IF 0", "IF DEBUG", "IF LEVELS-3", "IF PAL-1",
                            "IFDEF NTSC", "IFNDEF PAL", "IFNDEF DEBUG", "IFDEF BETA"))
        if rng.random() < 0.15:
            c = c.lower()
        return c, True

    def conditional_block(self, depth=0, decidable=True):
        rng = self.rng
        form = rng.choice("AABBCD")
        truth = form in "AD"
        cond, dec = self.condition(truth, rng.random() < 0.7)
        dec = dec and decidable
        ind = self.indent()
        if truth and rng.random() < 0.1:
            label = self.name("INIT")
            self.define_label(label)
            self.twin(label, label)
            self.mac("%s %s%s" % (label, cond, self.tail()))
        else:
            self.mac(ind + cond + self.tail())
        if truth:
            self.active_part(depth, dec)
        else:
            self.false_part(depth, dec)
        if form in "AB":
            self.mac(self.indent() + ("ELSE" if rng.random() < 0.85 else "else")
                     + self.tail())
            if truth:
                self.false_part(depth, dec)
            else:
                self.active_part(depth, dec)
        self.mac(self.indent() + ("ENDIF" if rng.random() < 0.85 else "endif")
                 + self.tail())

    def active_part(self, depth, decidable):
        for _ in range(self.rng.randint(1, 4)):
            if not self.room(160):
                break
            if depth < 3 and self.rng.random() < 0.15:
                self.conditional_block(depth + 1, decidable)
            elif self.rng.random() < 0.3:
                self.call()
            else:
                self.step()

    def false_part(self, depth, decidable):
        for line in self.junk(self.rng.randint(2, 14), depth, decidable):
            self.mac(line, false=True)

    def junk(self, count, depth, decidable):
        """Lines of a false branch: code that would add bytes, and lines that
        would be errors, if the branch were active."""
        rng = self.rng
        out = []
        while len(out) < count:
            r = rng.random()
            ind = self.indent()
            self.serial += 1
            s = self.serial
            if r < 0.25:
                mn = rng.choice(("LDA", "STA", "ADC", "CMP", "LDX", "INC"))
                out.append("%s%s %s%s" % (ind, mn, self.arg_addr(), self.tail()))
            elif r < 0.35:
                out.append("%sLDA #$%02X" % (ind, rng.randint(0, 255)))
            elif r < 0.42:
                out.append("%sJSR %s" % (ind, self.arg_label()))
            elif r < 0.47:
                out.append("%sDCB $%02X,$%02X" % (ind, rng.randint(0, 255), rng.randint(0, 255)))
            elif r < 0.52:
                out.append("; " + self.phrase())
            elif r < 0.56:
                out.append("%sLDA NOWHERE_%d,X" % (ind, s))
            elif r < 0.59:
                out.append("%sBOGUS $%02X" % (ind, s & 0xFF))
            elif r < 0.62:
                out.append("%sDCB 300,%d" % (ind, 256 + s % 1000))
            elif r < 0.64:
                out.append("%sBRA FAR_%d" % (ind, s))
            elif r < 0.66:
                out.append("%sINCLUDE missing_%d.asm" % (ind, s))
            elif r < 0.68:
                out.append("%sBIN NOFILE%d.BIN" % (ind, s))
            elif r < 0.71:
                out.append("%s NOP ; a second definition" % self.arg_label())
            elif r < 0.73:
                out.append("%sSETW %s,1,2,3" % (ind, self.arg_addr()))
            elif r < 0.75:
                out.append("%sQUADW" % ind)
            elif r < 0.77:
                out.append("%sENDM" % ind)
            elif r < 0.79:
                out.append("%sUNDEFMAC %d" % (ind, s))
            elif r < 0.82:
                out += ["JUNK%d MACRO A,B" % s, "        LDA \\A", "        STA \\B,X",
                        "        ENDM"]
            elif r < 0.84:
                out.append("%sLDA (%s,Y)" % (ind, self.arg_addr(False)))
            elif r < 0.86 and decidable:
                out.append(rng.choice(("        ORG $C08000", "        NAM OTHERNAME",
                                       "        COU 9", "        VER 7")))
            elif r < 0.93 and depth < 3:
                c = rng.choice(("IF 1", "IF 0", "IFDEF PAL", "IFNDEF NTSC", "if 1"))
                out.append(ind + c)
                out += self.junk(rng.randint(1, 3), depth + 1, decidable)
                if rng.random() < 0.5:
                    out.append(ind + "ELSE")
                    out += self.junk(rng.randint(1, 3), depth + 1, decidable)
                out.append(ind + "ENDIF")
            else:
                out.append("")
        return out

    # ------------------------------------------------------------ phase one

    def room(self, need):
        low = self.loc & 0xFFFF
        return low + need <= (0xFFC0 - 160 if self.bank() == 0 else 0xFFFF - 160)

    def generate(self):
        rng = self.rng
        self.opening("; macro benchmark program, %d lines" % self.target)
        self.definitions()
        self.label_line()
        for _ in range(8):
            self.equ_line()
        self.binary()
        reserve = 24
        while self.lines_read() < self.target - reserve:
            if not self.room(0):
                self.bank_end()
                continue
            if self.since_label > 80:
                self.label_line()
                continue
            if (self.n_false < FALSE_SHARE * self.lines_read() and self.room(400)
                    and rng.random() < 0.3):
                self.conditional_block()
            elif (self.n_exp < EXPANDED_SHARE * self.lines_assembled()
                  and rng.random() < 0.5):
                self.call()
            else:
                self.step()
        if not self.header_done:
            self.header()
        while self.lines_read() < self.target:
            self.comment_line()

    # ------------------------------------------------------------ output

    def write_all(self, mpath, qpath, tpath):
        mout, qout, tout = [], [], []
        tout += ["%s = %d" % (k, v) for k, v in DEFINES.items()]
        for it in self.items:
            if isinstance(it, MacroOnly):
                mout.append(it.text)
                continue
            if isinstance(it, TwinOnly):
                qout.append(it.q)
                tout.append(it.t)
                continue
            q, t = self.rendered(it)
            mout.append(q)
            qout.append(q)
            tout.append(t)
        for q in mout + qout:
            assert len(q) <= 255 and "\n" not in q, q
        assert len(mout) == self.target, (len(mout), self.target)
        for path, lines in ((mpath, mout), (qpath, qout)):
            write_lines(path, lines, "\r\n")
        tout.append("        .here")
        write_lines(tpath, tout, "\n")
        return len(qout)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("lines", type=int)
    ap.add_argument("outdir")
    ap.add_argument("--seed", type=int, default=65816)
    ap.add_argument("--name")
    args = ap.parse_args()
    stem = args.name or "m%d" % args.lines
    g = MacroGenerator(args.lines, args.seed)
    g.generate()
    os.makedirs(args.outdir, exist_ok=True)
    twin_lines = g.write_all(os.path.join(args.outdir, stem + ".asm"),
                             os.path.join(args.outdir, stem + "x.asm"),
                             os.path.join(args.outdir, stem + "x.s"))
    write_binaries(args.outdir)
    counts = {
        "read": g.lines_read(),
        "assembled": g.lines_assembled(),
        "expanded": g.n_exp,
        "false": g.n_false,
        "bodies": g.n_body,
        "calls": g.n_calls,
        "expansions": g.expn,
        "twin": twin_lines,
        "defines": DEFINE_OPTIONS,
    }
    with open(os.path.join(args.outdir, stem + ".json"), "w") as f:
        json.dump(counts, f, indent=1)
    print("%s: %d lines read, %d assembled, %d from %d expansions (%.1f %% of those "
          "assembled), %d in false branches (%.1f %% of those read), ends at $%06X"
          % (stem, counts["read"], counts["assembled"], g.n_exp, g.expn,
             100 * g.n_exp / counts["assembled"], g.n_false,
             100 * g.n_false / counts["read"], g.loc), file=sys.stderr)


if __name__ == "__main__":
    main()
