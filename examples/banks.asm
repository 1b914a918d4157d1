; banks.asm - a program that spans three banks of a LoROM cartridge.
;
; Shows: code and data in banks 1 and 2, called with JSL and left with RTL;
; PAD to fill up a bank; long addresses ("STA SUMRES" to bank $7E, and
; "LDA.L COLOURS,X" into bank 2); PHK and PLB to read a bank's own tables with
; 16-bit addresses; MVN to copy a block from bank 2 to work RAM; and the
; cartridge header and vectors, which stay in bank 0.
;
; Assemble it with:
;
;     build/quorbel examples/banks.asm
;
; What the program leaves in work RAM (bank $7E) for a debugger or a test:
;   $7E0002        the sum of the ten bytes of NUMBERS in bank 1: 55 ($37)
;   $7E0004-0005   the colour word read from COLOURS in bank 2: $03E0 (green)
;   $7E0010-0017   the text "FAR AWAY", copied from bank 2 by MVN
;   $7E0000        $A5, written when all of the above is done
; The screen shows the green colour as its backdrop.

        ORG $8000               ; bank 0 starts at $008000, where the CPU starts
        NAM QUORBEL BANKS DEMO
        COU 1
        VER 1

        INCLUDE snes.inc        ; the hardware register names (INIDISP, CGADD, ...)

MARKER    EQU $7E0000   ; "set-up done"
SUMRES    EQU $7E0002   ; result of SUMBYTES
COLOURRES EQU $7E0004   ; the colour word
TEXTRES   EQU $7E0010   ; the copy of TEXT

; ---- Bank 0: $008000-$00FFFF --------------------------------------------------
RESET   SEI
        CLC
        XCE                     ; native 65C816 mode
        CLD
        REP #$10                ; X and Y 16 bits wide
        SEP #$20                ; A 8 bits wide
        LDX.W #$1FFF
        TXS                     ; stack at the top of the first 8 KiB of work RAM
        LDA #$80
        STA INIDISP             ; forced blank
        STZ NMITIMEN
        STZ HDMAEN

; Zero the video registers that decide what the screen shows.
        LDX.W #$0001
CLRPPU1 STZ $2100,X             ; $2101-$210C
        INX
        CPX.W #$000D
        BNE CLRPPU1
CLRSCRL STZ $2100,X             ; $210D-$2114: scroll registers take two writes each
        STZ $2100,X
        INX
        CPX.W #$0015
        BNE CLRSCRL
        LDX.W #$0023
CLRPPU2 STZ $2100,X             ; $2123-$2133: windows, layers, colour maths
        INX
        CPX.W #$0034
        BNE CLRPPU2

; Far calls. JSL always assembles a 3-byte address, so a routine that stands
; further down the source takes the same 4 bytes in both passes.
        JSL SUMBYTES            ; bank 1: A := sum of NUMBERS
        STA SUMRES              ; $7E0002 lies in another bank: long addressing (8F)
        JSL COPYTEXT            ; bank 2: copy TEXT to TEXTRES with MVN

; Read a colour word from bank 2 and make it the backdrop.
        REP #$20                ; A 16 bits wide
        LDX.W #2                ; entry 1 of COLOURS (2 bytes per entry)
        LDA.L COLOURS,X         ; ".L": long,X. COLOURS is defined further down,
                                ; so without the suffix pass 1 would reserve only
                                ; a 2-byte address for it
        STA COLOURRES           ; a 16-bit store: $7E0004 and $7E0005
        SEP #$20                ; A 8 bits wide again; its high byte is kept
        STZ CGADD               ; colour 0: the backdrop
        STA CGDATA              ; low byte of the colour
        XBA                     ; swap the two halves of A
        STA CGDATA              ; high byte of the colour
        LDA #$0F
        STA INIDISP             ; forced blank off, full brightness

        LDA #$A5
        STA MARKER
IDLE    BRA IDLE

EMPTYH  RTI

; Cartridge header and vectors, at the end of bank 0.
        PAD $FFC0
        DS 21                   ; $FFC0 title: written by the assembler from NAM
        DCB $20                 ; $FFD5 map mode: LoROM
        DCB $00                 ; $FFD6 cartridge type: ROM only
        DCB $0B                 ; $FFD7 ROM size: written by the assembler ($0B)
        DCB $00                 ; $FFD8 RAM size: none
        DCB $01                 ; $FFD9 country: written by the assembler from COU
        DCB $00                 ; $FFDA maker code
        DCB $00                 ; $FFDB version: written by the assembler from VER
        DCW $FFFF,$0000         ; $FFDC checksum complement and checksum (not computed)
        DCW 0,0                 ; $FFE0 unused
        DCW EMPTYH,EMPTYH       ; $FFE4 COP, $FFE6 BRK (native mode)
        DCW EMPTYH,EMPTYH       ; $FFE8 ABORT, $FFEA NMI
        DCW 0,EMPTYH            ; $FFEC unused, $FFEE IRQ
        DCW 0,0                 ; $FFF0 unused
        DCW EMPTYH,0            ; $FFF4 COP (emulation mode), $FFF6 unused
        DCW EMPTYH,EMPTYH       ; $FFF8 ABORT, $FFFA NMI
        DCW RESET,EMPTYH        ; $FFFC RESET (written by the assembler), $FFFE IRQ/BRK

; ---- Bank 1: $018000-$01FFFF --------------------------------------------------
; No PAD is needed here: the statement after $00FFFF stands at $018000, since
; the location counter moves on to the upper half of the next bank by itself.
; (A PAD without operand at $018000 would skip the whole of bank 1.)

SUMBYTES PHB                    ; keep the data bank of the caller
        PHK
        PLB                     ; data bank := program bank (1)
        JSR ADDALL              ; a near call within bank 1: opcode 20, 2 bytes
        PLB                     ; the data bank of the caller again
        RTL                     ; far return to bank 0

ADDALL  LDX.W #0
        LDA #0
        CLC
ADDNEXT ADC NUMBERS,X           ; NUMBERS is in this bank: 2 address bytes (7D)
        INX
        CPX.W #NUMEND-NUMBERS
        BNE ADDNEXT
        RTS

NUMBERS DCB 1,2,3,4,5,6,7,8,9,10
NUMEND

        PAD                     ; zero bytes to the end of bank 1: next is $028000

; ---- Bank 2: $028000-... --------------------------------------------------------
; The data comes before the code that uses it: "TEXT-$020000" below must be a
; 16-bit value in pass 1 already, where a label not yet defined counts as 0.

TEXT    DCB "FAR AWAY"
TEXTEND
COLOURS DCW $001F,$03E0,$7C00   ; red, green, blue

COPYTEXT PHB                    ; MVN leaves the destination bank as data bank
        REP #$20                ; A 16 bits wide: the byte count - 1
        LDA.W #TEXTEND-TEXT-1
        LDX.W #TEXT-$020000     ; source address within bank 2
        LDY.W #TEXTRES-$7E0000  ; destination address within bank $7E
        MVN TEXT/65536,$7E      ; source bank first, destination bank second
        SEP #$20                ; A 8 bits wide, as the caller left it
        PLB
        RTL
