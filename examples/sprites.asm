; sprites.asm - four balls bounce to and fro on the SNES sprite layer.
;
; Shows: macros with parameters (SETB, DMA0, VBLWAIT), one calling another; conditional
; assembly on a name given on the command line (IFDEF DEBUG ... ELSE ... ENDIF) and on a
; macro argument (IF); local labels (".next") that belong to the routine above them, and
; local labels inside a macro, which belong to each expansion; the "-" and "+" branch
; labels; and a copy of the sprite table in work RAM that DMA sends to the picture unit in
; every vertical blank.
;
; Assemble the release build or the debug build:
;
;     build/quorbel examples/sprites.asm
;     build/quorbel --define=DEBUG examples/sprites.asm
;
; The game loop runs for FRAMES frames: each time it moves the balls, waits for the vertical
; blank and sends the sprite table. Then the program writes $A5 to $7E0000 and waits in an
; endless loop, the balls standing where they stopped. The release build shows them on a
; dark blue backdrop, the debug build on a dark red one.
;
; What the program leaves in work RAM (bank $7E) for a debugger or a test:
;   $7E0000        $A5, written when the game loop is over
;   $7E0002        $DB in the debug build, 0 in the release build
;   $7E0004        the number of frames the game loop ran: FRAMES
;   $7E0010-0013   the X position of each ball (0 to 248)
;   $7E0014-0017   the step of each ball, in pixels per frame (negative: to the left)
;   $7E0200-041F   the sprite table as last sent

        ORG $8000               ; bank 0 starts at $008000, where the CPU starts
        NAM QUORBEL SPRITE DEMO
        COU 1
        VER 1

        INCLUDE snes.inc        ; the hardware register names (INIDISP, OAMDATA, ...)

; ---- Build options ----------------------------------------------------------------
; "--define=DEBUG" on the command line defines the name DEBUG, and the lines between
; IFDEF and ELSE are assembled; without it, those between ELSE and ENDIF are. The lines of
; the other branch are skipped as if they were not there: they define no label.
        IFDEF DEBUG
BACKDROP EQU $0010              ; dark red (%0BBBBBGGGGGRRRRR: red 16): a debug build
BUILDID  EQU $DB                ; shows at a glance
        ELSE
BACKDROP EQU $5000              ; dark blue (blue 20)
BUILDID  EQU 0
        ENDIF

; ---- Constants and variables -------------------------------------------------------
FRAMES   EQU 32         ; length of the game loop, in frames
BALLS    EQU 4          ; number of balls
RIGHTEND EQU 248        ; the largest X position: the ball's 8 pixels end at the right edge

MARKER   EQU $7E0000    ; "game loop over"
; Variables in the first 256 bytes of work RAM, which bank 0 mirrors: the processor reaches
; them as direct page addresses (LDA $10 reads $7E0010, in 2 bytes), so they are defined
; before the code.
BUILD    EQU $02        ; BUILDID
FRAME    EQU $04        ; frames run so far
BALLX    EQU $10        ; BALLS bytes: X position of each ball
BALLDX   EQU $14        ; BALLS bytes: step of each ball
SHADOW   EQU $0200      ; 544 bytes ($7E0200 in bank 0's mirror): the sprite table

; ---- Macros ----------------------------------------------------------------------------
; A macro is a named piece of source with parameters. Its lines are stored, not assembled,
; up to ENDM; each call "NAME arguments" assembles them with "\PARAMETER" replaced by the
; text of the argument (\1, \2, ... by position work as well). A macro's name must not
; begin with the three letters of a mnemonic or directive: WAITVBL would begin with WAI.

; SETB ADDR,VALUE: stores the byte VALUE at ADDR (A must be 8 bits wide, and is changed).
; IF picks the shorter code for 0 when the macro is expanded: STZ needs no LDA. So VALUE
; must be known where the macro is called: a number, or a label defined further up.
SETB    MACRO ADDR,VALUE
        IF \VALUE
        LDA #\VALUE
        STA \ADDR
        ELSE
        STZ \ADDR
        ENDIF
        ENDM

; DMA0 MODE,REG,SOURCE,SIZE: copies SIZE bytes from the 24-bit address SOURCE to the
; register REG ($21xx) with DMA channel 0 in transfer mode MODE, and waits until done.
; The caller sets the destination's own address (VMADDL, CGADD, OAMADDL) first.
DMA0    MACRO MODE,REG,SOURCE,SIZE
        SETB DMAP0,\MODE        ; a macro may call another one
        LDA #<\REG
        STA BBAD0               ; the low byte of $21xx names the register
        LDA #<\SOURCE
        STA A1T0L
        LDA #>\SOURCE
        STA A1T0H
        LDA #\SOURCE/65536
        STA A1B0                ; the bank of the source
        LDX.W #\SIZE
        STX DAS0L               ; a 16-bit store: $4305 and $4306
        LDA #$01
        STA MDMAEN              ; start channel 0; the CPU waits until it is done
        ENDM

; VBLWAIT: waits for the start of the next vertical blank, when the picture unit takes
; new sprites, colours and tiles. ".inblank" and ".drawing" belong to each expansion, so
; the macro can be used any number of times, even twice under one routine.
VBLWAIT MACRO
.inblank LDA HVBJOY             ; bit 7 is set during the vertical blank:
        BMI .inblank            ; let a blank that is already on end,
.drawing LDA HVBJOY
        BPL .drawing            ; then wait for the next one to begin
        ENDM

; ---- Reset: the CPU starts here in emulation mode ----------------------------------
RESET   SEI                     ; no interrupts: the program waits for the blank itself
        CLC
        XCE                     ; native 65C816 mode
        CLD
        REP #$10                ; X and Y 16 bits wide
        SEP #$20                ; A 8 bits wide
        LDX.W #$1FFF
        TXS                     ; stack at the top of the first 8 KiB of work RAM
        SETB INIDISP,$80        ; forced blank: the picture memories may be written
        SETB NMITIMEN,0         ; no NMI, no automatic joypad reading
        SETB HDMAEN,0           ; no HDMA

; Zero the video registers that decide what the screen shows. "-" marks a line that the
; next "BNE -" goes back to; each "-" line takes over from the one before.
        LDX.W #$0001
-       STZ $2100,X             ; $2101-$210C: sprites, mode, mosaic, map and tile bases
        INX
        CPX.W #$000D
        BNE -
-       STZ $2100,X             ; $210D-$2114: scroll registers take two writes each
        STZ $2100,X
        INX
        CPX.W #$0015
        BNE -
        LDX.W #$0023
-       STZ $2100,X             ; $2123-$2133: windows, layers, colour maths
        INX
        CPX.W #$0034
        BNE -

; The ball tile to VRAM $0000, where OBSEL 0 puts sprite tile 0; sprites are 8 x 8.
        SETB OBSEL,0
        SETB VMAIN,$80          ; the VRAM address advances after each high byte
        LDX.W #$0000
        STX VMADDL              ; VRAM word address 0
        DMA0 1,VMDATAL,BALLTILE,BALLEND-BALLTILE

; The balls' colours: sprite palettes 0 to 3, colours 128 to 191.
        SETB CGADD,128
        DMA0 0,CGDATA,SPRPAL,SPRPALEND-SPRPAL

; The backdrop, colour 0, which the build options chose.
        SETB CGADD,0
        SETB CGDATA,<BACKDROP   ; low byte of the colour
        SETB CGDATA,>BACKDROP   ; high byte
        SETB BUILD,BUILDID      ; the release build's 0 assembles as STZ
        SETB FRAME,0            ; work RAM holds anything at power-on

; The balls' starting positions and steps, from the tables in ROM.
        LDX.W #BALLS-1
-       LDA FIRSTX,X
        STA BALLX,X
        LDA FIRSTDX,X
        STA BALLDX,X
        DEX
        BPL -                   ; down to ball 0: X goes from 0 to $FFFF, which is negative

; Every sprite of the table off the screen: all 512 bytes $F0 puts each one at X 240,
; Y 240, below the 224 lines of the picture. The 32 bytes after them (size and the ninth
; bit of X, 2 bits per sprite) are 0: small sprites.
        LDA #$F0
        LDX.W #0
-       STA SHADOW,X
        INX
        CPX.W #512
        BNE -
-       STZ SHADOW,X
        INX
        CPX.W #544
        BNE -
        JSR SENDOAM             ; still in forced blank: the table may be sent at any time

        SETB TM,$10             ; sprites on the main screen, no background
        VBLWAIT
        SETB INIDISP,$0F        ; forced blank off, full brightness, in the vertical blank

; ---- The game loop -------------------------------------------------------------------
MAIN    JSR MOVEBALLS
        JSR DRAWBALLS
        VBLWAIT                 ; the sprite table may be sent only during the blank
        JSR SENDOAM
        INC FRAME
        LDA FRAME
        CMP #FRAMES
        BNE MAIN

        SETB MARKER,$A5         ; a 24-bit address: long addressing
IDLE    BRA IDLE                ; nothing more to do

EMPTYH  RTI                     ; interrupts that should never come return at once

; ---- Routines ---------------------------------------------------------------------------
; MOVEBALLS: moves every ball by its step; a ball that would leave the screen at either
; side turns round instead and stays where it is for this frame.
; ".next" is MOVEBALLS.NEXT here and DRAWBALLS.NEXT below: a label whose name begins with
; "." belongs to the last ordinary label before it.
MOVEBALLS LDX.W #0              ; X: the ball
.next   LDA BALLX,X
        CLC
        ADC BALLDX,X            ; the new position; below 0 it comes out as 255, 254, ...
        CMP #RIGHTEND+1
        BCC +                   ; 0 to 248: on the screen, go on at the next "+" line
        LDA BALLDX,X            ; 249 to 255: past an edge, so turn round:
        EOR #$FF
        INC                     ; the step negated
        STA BALLDX,X
        LDA BALLX,X             ; and keep the old position
+       STA BALLX,X
        INX
        CPX.W #BALLS
        BNE .next
        RTS

; DRAWBALLS: writes the balls into the first entries of the sprite table; each entry is
; 4 bytes: X, Y, tile number, attributes (priority 3 and the ball's own palette).
DRAWBALLS LDX.W #0              ; X: the ball
        LDY.W #0                ; Y: its entry in the sprite table
.next   LDA BALLX,X
        STA SHADOW,Y
        LDA BALLY,X
        STA SHADOW+1,Y
        LDA #0                  ; tile 0, the ball
        STA SHADOW+2,Y
        LDA BALLATTR,X
        STA SHADOW+3,Y
        INY
        INY
        INY
        INY
        INX
        CPX.W #BALLS
        BNE .next
        RTS

; SENDOAM: sends the 544 bytes of SHADOW to the sprite table (OAM), from its address 0.
SENDOAM SETB OAMADDL,0
        SETB OAMADDH,0
        DMA0 0,OAMDATA,SHADOW,544
        RTS

; ---- Data --------------------------------------------------------------------------------
; One entry per ball.
FIRSTX   DCB 16,200,100,60      ; X positions at the start
FIRSTDX  DCB -1,2,3,-4          ; steps at the start
BALLY    DCB 48,88,128,168      ; the rows, which do not change
BALLATTR DCB $30,$32,$34,$36    ; priority 3 (bits 4-5), palette 0 to 3 (bits 1-3)

; The ball: one 8 x 8 tile of 4 bits per pixel, all pixels in colour 1 of its palette.
; The first 16 bytes hold bit planes 0 and 1 of the 8 rows (a byte of each per row), the
; last 16 planes 2 and 3. Bit 7 of a byte is the leftmost pixel.
BALLTILE DCB %00111100,0        ; ..XXXX..
        DCB %01111110,0         ; .XXXXXX.
        DCB %11111111,0         ; XXXXXXXX
        DCB %11111111,0
        DCB %11111111,0
        DCB %11111111,0
        DCB %01111110,0         ; .XXXXXX.
        DCB %00111100,0         ; ..XXXX..
        DS 16                   ; planes 2 and 3: all 0
BALLEND

; Sprite palettes 0 to 3: 16 colours each, of which colour 0 is transparent and the balls
; use only colour 1.
SPRPAL  DCW 0,$03FF             ; palette 0: yellow (red 31, green 31)
        DSW 14
        DCW 0,$03E0             ; palette 1: green
        DSW 14
        DCW 0,$7FFF             ; palette 2: white
        DSW 14
        DCW 0,$7C1F             ; palette 3: magenta (red 31, blue 31)
        DSW 14
SPRPALEND

; ---- Cartridge header and vectors: the last 64 bytes of bank 0 ------------------
        PAD $FFC0               ; zero bytes up to $00FFC0
        DS 21                   ; $FFC0 title: written by the assembler from NAM
        DCB $20                 ; $FFD5 map mode: LoROM
        DCB $00                 ; $FFD6 cartridge type: ROM only
        DCB $00                 ; $FFD7 ROM size: written by the assembler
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
