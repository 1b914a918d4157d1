; hello.asm - a complete, minimal SNES program: it fills the screen with one colour.
;
;   quorbel hello.asm        writes hello.obj, hello.smc (the ROM image) and hello.err
;
; Load hello.smc into a SNES emulator: the whole picture turns dark blue and stays so.
;
; Rules of the source language that this file relies on:
; - The first word of a line is a label, unless it is a three-letter mnemonic or directive
;   (also with a size suffix, as in LDA.W) or one of DC, DS, DC.B, DC.W, DS.B, DS.W. So a
;   label always stands first, and an instruction without a label may start in any column.
; - A ";" starts a comment, which runs to the end of the line.
; - An immediate operand ("#") takes one byte when its value fits in -127..255, two bytes
;   otherwise. When a register is 16 bits wide, write the ".W" suffix (LDX.W #$0033) so that
;   a small value still takes the two bytes that the processor reads.
; - Expressions have no parentheses; "<" and ">" in front select the low and the high byte.

; --- Hardware registers ---------------------------------------------------------------
; INIDISP, CGADD, CGDATA, NMITIMEN and the other register names: their lines are read
; from snes.inc, beside this file, in place of the INCLUDE line.
        INCLUDE snes.inc

; --- Constants ------------------------------------------------------------------------
BACKDROP EQU $5186      ; backdrop colour %0BBBBBGGGGGRRRRR: red 6, green 12, blue 20
MARKER   EQU $7E0000    ; first byte of work RAM: set to $A5 once the set-up is done

; --- Header values that the assembler writes into the ROM image -------------------------
        ORG $8000       ; address of the first byte (the default, so this line is optional)
        NAM HELLO       ; title in the internal cartridge header ($FFC0)
; COU and VER would set the country ($FFD9) and version ($FFDB) bytes; both default to 1.

; --- Start-up -----------------------------------------------------------------------------
; The CPU starts here after a reset: in 6502 emulation mode, with 8-bit registers.
start   SEI             ; no interrupts during the set-up
        CLC             ; clear carry and exchange it with the emulation flag:
        XCE             ; the CPU is now in native 65C816 mode
        REP #$10        ; X and Y 16 bits wide (flag x clear)
        SEP #$20        ; A 8 bits wide (flag m set)
        LDX.W #$1FFF    ; stack at the top of the first 8 KB of work RAM
        TXS

; --- Picture set-up -------------------------------------------------------------------
        LDA #$80
        STA INIDISP     ; forced blank: the picture registers may be written at any time
        STZ NMITIMEN    ; no NMI, no IRQ, no automatic joypad read
        LDX.W #$0033    ; X is 16 bits wide: ".W" makes the value take two bytes
clear   STZ $2100,X     ; clear the registers $2133 down to $2101 (no layers, no colour
        DEX             ; maths, no scrolling): at power-on they hold random values
        BNE clear

        STZ CGADD       ; palette entry 0 is the backdrop, shown where no layer draws
        LDA #<BACKDROP
        STA CGDATA      ; low byte of the colour
        LDA #>BACKDROP
        STA CGDATA      ; high byte of the colour

        LDA #$0F
        STA INIDISP     ; forced blank off, full brightness: the screen is on

        LDA #$A5
        STA.L MARKER    ; long address (bank $7E): the set-up is complete

idle    BRA idle        ; wait forever

; Interrupts are never enabled; should one occur, it returns at once.
ignore  RTI

; BRK and COP are never executed on purpose: reaching one means that the CPU ran into data
; or into a wrongly assembled instruction, so it stops here.
crash   STP

; --- Internal cartridge header ($FFC0-$FFDF) ---------------------------------------------
; The assembler writes the title ($FFC0), ROM size ($FFD7), country ($FFD9, COU), version
; ($FFDB, VER) and the reset vector ($FFFC, from ORG). The program supplies the rest.
        PAD $FFD5       ; zeros up to the map-mode byte
        DCB $20         ; $FFD5 map mode: LoROM, slow ROM
        DCB $00         ; $FFD6 cartridge type: ROM only
        DCB $00         ; $FFD7 ROM size (written by the assembler)
        DCB $00         ; $FFD8 RAM size: no cartridge RAM
        DCB $00         ; $FFD9 country (written by the assembler)
        DCB $00         ; $FFDA maker code
        DCB $00         ; $FFDB version (written by the assembler)
        DCW $FFFF       ; $FFDC checksum complement and $FFDE checksum: not computed here,
        DCW $0000       ;       but they add up to $FFFF as the two fields must

; --- Interrupt vectors ($FFE0-$FFFF): 16-bit addresses in bank 0 -----------------------
; Native mode
        DCW 0,0         ; $FFE0 unused
        DCW crash       ; $FFE4 COP
        DCW crash       ; $FFE6 BRK
        DCW ignore      ; $FFE8 ABORT
        DCW ignore      ; $FFEA NMI (vertical blank)
        DCW 0           ; $FFEC unused
        DCW ignore      ; $FFEE IRQ
; Emulation mode
        DCW 0,0         ; $FFF0 unused
        DCW crash       ; $FFF4 COP
        DCW 0           ; $FFF6 unused
        DCW ignore      ; $FFF8 ABORT
        DCW ignore      ; $FFFA NMI
        DCW start       ; $FFFC RESET: the CPU starts at "start" (the assembler writes ORG here)
        DCW crash       ; $FFFE BRK (and IRQ, which is never enabled)
