; text.asm - draws a few lines of text on SNES background 1.
;
; Shows: INCLUDE for the hardware register names, BIN to include the font tiles
; (font.bin, written by make_font.py), DCW tables (the palette and the list of
; text lines), DCB strings, a DMA transfer, 16-bit index registers with an
; 8-bit accumulator, and the cartridge header and vectors that the program
; places itself.
;
; Assemble it from any folder: INCLUDE and BIN find snes.inc and font.bin
; beside this file:
;
;     build/quorbel examples/text.asm
;
; When its set-up is done the program writes $A5 to $7E0000 and then waits
; in an endless loop.

        ORG $8000               ; first byte at $008000; the reset vector points here
        NAM QUORBEL TEXT DEMO   ; title in the cartridge header (21 characters at most)
        COU 1                   ; country code in the header: 1 = North America
        VER 1                   ; version 1.0 (the header holds VER - 1)

; The hardware register names (INIDISP, VMADDL, DMAP0, ...) come from snes.inc,
; beside this file. They are defined before the code that uses them, so that
; both passes give every instruction the same size.
        INCLUDE snes.inc

MAP      EQU $0400      ; VRAM word address of the BG1 tile map, 32 x 32 entries
MARKER   EQU $7E0000    ; work RAM byte that says "set-up done"

; ---- Reset: the CPU starts here in emulation mode -----------------------------
RESET   SEI                     ; no interrupts during the set-up
        CLC
        XCE                     ; carry into the emulation flag: native 65C816 mode
        CLD                     ; binary arithmetic
        REP #$10                ; X and Y 16 bits wide
        SEP #$20                ; A 8 bits wide
        LDX.W #$1FFF            ; ".W": a 16-bit register needs a 2-byte immediate
        TXS                     ; stack at the top of the first 8 KiB of work RAM
        LDA #$80
        STA INIDISP             ; forced blank: VRAM and CGRAM may be written now
        STZ NMITIMEN            ; no NMI, no automatic joypad reading
        STZ HDMAEN              ; no HDMA

; Zero the video registers that this program relies on.
        LDX.W #$0001
CLRPPU1 STZ $2100,X             ; $2101-$210C: sprites, mode, mosaic, map and tile bases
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

; Palette 0 from the table PALETTE.
        STZ CGADD               ; start at colour 0
        LDX.W #0
LOADPAL LDA PALETTE,X           ; each colour is a word, low byte first
        STA CGDATA
        INX
        CPX.W #PALEND-PALETTE   ; the size of the table
        BNE LOADPAL

; The font tiles to VRAM $0000, by DMA.
        LDA #$80
        STA VMAIN               ; the VRAM address advances after each high byte
        LDX.W #$0000
        STX VMADDL              ; a 16-bit store writes $2116 and $2117
        LDA #$01
        STA DMAP0               ; mode 1: bytes go to $2118 and $2119 in turn
        LDA #$18
        STA BBAD0               ; destination register $2118
        LDX.W #FONT
        STX A1T0L               ; source address within its bank
        LDA #FONT/65536
        STA A1B0                ; source bank: the address divided by $10000
        LDX.W #FONTEND-FONT
        STX DAS0L               ; number of bytes: the size of font.bin
        LDA #$01
        STA MDMAEN              ; start channel 0; the CPU waits until it is done

; Fill the tile map with tile 0, the space.
        LDX.W #MAP
        STX VMADDL
        LDX.W #32*32            ; 1024 entries of 2 bytes
CLRMAP  STZ VMDATAL             ; tile number 0
        STZ VMDATAH             ; palette 0, no flip, no priority
        DEX
        BNE CLRMAP

; Draw every line of the table LINES.
        LDY.W #0                ; Y: offset of the current entry in LINES
NEXTLINE LDX LINES,Y            ; VRAM address of the line
        BEQ TEXTDONE            ; a zero word ends the table
        STX VMADDL
        LDX LINES+2,Y           ; address of the text of the line
PUTCHAR LDA.W $0000,X           ; ".W": absolute,X (without it $0000 is a direct-page address)
        BEQ LINEDONE            ; a zero byte ends the text
        SEC
        SBC #$20                ; the font starts with the space, character $20
        STA VMDATAL             ; tile number
        STZ VMDATAH             ; palette 0
        INX
        BRA PUTCHAR
LINEDONE INY                    ; next entry: 4 bytes further
        INY
        INY
        INY
        BRA NEXTLINE
TEXTDONE

; Show background 1.
        LDA #$04
        STA BG1SC               ; tile map at VRAM $0400 (bits 2-7: address / $400)
        STZ BG12NBA             ; BG1 tiles at VRAM $0000
        STZ BGMODE              ; mode 0: four backgrounds of 2 bits per pixel
        LDA #$01
        STA TM                  ; BG1 on the main screen
        LDA #$0F
        STA INIDISP             ; forced blank off, full brightness

        LDA #$A5
        STA MARKER              ; a 24-bit address: long addressing, opcode 8F
IDLE    BRA IDLE                ; nothing more to do

EMPTYH  RTI                     ; interrupts that should never come return at once

; ---- Data ---------------------------------------------------------------------
; Colours are words %0bbbbbgggggrrrrr (5 bits each of blue, green and red).
PALETTE DCW %0101000000000000   ; 0: backdrop, dark blue
        DCW $7FFF               ; 1: letters, white
        DCW $0000               ; 2: shadows, black
        DCW $03FF               ; 3: yellow (not used by the font)
PALEND

; One entry per line of text: the VRAM address of its first tile map entry
; (MAP + row * 32 + column), then the address of the text. 0 ends the table.
; There are no parentheses: products are worked out before sums.
LINES   DCW MAP+4*32+12,TITLE
        DCW MAP+9*32+4,LINE1
        DCW MAP+11*32+4,LINE2
        DCW MAP+13*32+4,LINE3
        DCW MAP+20*32+10,LINE4
        DCW 0

TITLE   DCB "QUORBEL",0
LINE1   DCB "TEXT FROM DCB STRINGS,",0
LINE2   DCB "TILES FROM FONT.BIN,",0
LINE3   DCB "POSITIONS FROM DCW WORDS.",0
LINE4   DCB "HELLO, SNES!",0

FONT                            ; the 59 tiles from " " to "Z", 16 bytes each
        BIN font.bin            ; a label on a BIN line would not be defined
FONTEND

; ---- Cartridge header and vectors: the last 64 bytes of bank 0 ------------------
        PAD $FFC0               ; zero bytes up to $00FFC0
        DS 21                   ; $FFC0 title: written by the assembler from NAM
        DCB $20                 ; $FFD5 map mode: LoROM
        DCB $00                 ; $FFD6 cartridge type: ROM only
        DCB $0B                 ; $FFD7 ROM size: written by the assembler ($0B)
        DCB $00                 ; $FFD8 RAM size: no cartridge RAM
        DCB $01                 ; $FFD9 country: written by the assembler from COU
        DCB $00                 ; $FFDA maker code
        DCB $00                 ; $FFDB version: written by the assembler from VER
        DCW $FFFF,$0000         ; $FFDC checksum complement and checksum (not computed)
; Native-mode vectors
        DCW 0,0                 ; $FFE0 unused
        DCW EMPTYH              ; $FFE4 COP
        DCW EMPTYH              ; $FFE6 BRK
        DCW EMPTYH              ; $FFE8 ABORT
        DCW EMPTYH              ; $FFEA NMI
        DCW 0                   ; $FFEC unused
        DCW EMPTYH              ; $FFEE IRQ
; Emulation-mode vectors
        DCW 0,0                 ; $FFF0 unused
        DCW EMPTYH              ; $FFF4 COP
        DCW 0                   ; $FFF6 unused
        DCW EMPTYH              ; $FFF8 ABORT
        DCW EMPTYH              ; $FFFA NMI
        DCW RESET               ; $FFFC RESET: written by the assembler from ORG
        DCW EMPTYH              ; $FFFE IRQ and BRK
