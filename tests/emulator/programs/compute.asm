; compute.asm - computes known values into work RAM, where the emulator test reads them.
; It spans two banks and uses a wide mix of addressing forms, so that a wrong opcode or a
; wrong operand width shows up as a wrong value (or as a program that never finishes).
;
; Results (work RAM, bank $7E; reached through its mirror at $0000-$1FFF of bank 0):
;   $0000        $A5 once every step has run
;   $0002        number of steps completed (word)
;   $0004        $C5, written by the very first instruction (byte)
;   $0010        16-bit sum of the bytes of TABLE, read through (PTR),Y
;   $0012        program bank seen by the routine in bank 1 (byte)
;   $0014        3 * 1234 + 7, computed by the routine in bank 1 (word)
;   $0016        $BEEF, stored by the handler that JSR (HANDLERS,X) reaches (word)
;   $0018        $1357, read back through stack-relative addressing (word)
;   $001A        bytes 2 and 3 of TABLE, read through [LPTR],Y from the MVN copy (word)
;   $001C        $1234 with its bytes exchanged by XBA (word)
;   $0100-$0131  Fibonacci numbers F(0) to F(24) (words)
;   $0200-       TABLE copied by MVN
;   $0300-       TABLE copied by MVP

MARKER      EQU $7E0000
STEPS       EQU $02
ENTRY       EQU $04
SUM         EQU $10
FARBANK     EQU $12
FARRESULT   EQU $14
JTRESULT    EQU $16
STACKRESULT EQU $18
LONGRESULT  EQU $1A
XBARESULT   EQU $1C
PTR         EQU $20
SCRATCH     EQU $30
LPTR        EQU $40
FIB         EQU $0100
COPY        EQU $0200
COPY2       EQU $0300

        ORG $8000
        NAM COMPUTE

; The first two instructions record that the CPU began exactly here: begun a byte or two
; further on, it would leave another value in ENTRY, or none.
start   LDX #$C5                ; 8 bits wide: the CPU is still in emulation mode
        STX ENTRY
        SEI
        CLC
        XCE                     ; native mode
        REP #$30                ; A, X and Y 16 bits wide
        LDX.W #$1FFF
        TXS
        PEA $0000
        PLD                     ; direct page at $0000
        PHK
        PLB                     ; data bank = program bank ($00)
        STZ STEPS

; Step 1: Fibonacci numbers, each the sum of the two before it.
        LDA.W #0
        STA FIB                 ; F(0)
        LDA.W #1
        STA FIB+2               ; F(1)
        LDX.W #0
fibloop LDA FIB,X
        CLC
        ADC FIB+2,X
        STA FIB+4,X             ; F(n+2) = F(n) + F(n+1)
        INX
        INX
        CPX.W #46               ; the last one stored is F(24), at FIB+48
        BNE fibloop
        INC STEPS

; Step 2: checksum of TABLE, one byte at a time through a pointer in the direct page.
        LDA.W #TABLE
        STA PTR
        STZ SUM
        LDY.W #0
sumloop SEP #$20
        LDA (PTR),Y             ; 8-bit load
        REP #$20
        AND.W #$00FF            ; drop the high byte of the accumulator
        CLC
        ADC SUM
        STA SUM
        INY
        CPY.W #TABLEEND-TABLE
        BNE sumloop
        INC STEPS

; Step 3: block moves from bank $00 to bank $7E, forwards with MVN and backwards with MVP.
        LDA.W #TABLEEND-TABLE-1 ; byte count minus one
        LDX.W #TABLE            ; first source byte
        LDY.W #COPY             ; first destination byte
        MVN $00,$7E             ; source bank, destination bank
        PHK
        PLB                     ; the moves leave the destination bank in the data bank
        LDA.W #TABLEEND-TABLE-1
        LDX.W #TABLEEND-1       ; last source byte
        LDY.W #COPY2+TABLEEND-TABLE-1
        MVP $00,$7E
        PHK
        PLB
        INC STEPS

; Step 4: a call into bank 1 and back.
        LDA.W #1234
        JSL triple              ; A := 3 * A + 7
        STA FARRESULT
        INC STEPS

; Step 5: a call through a table of handlers.
        LDX.W #2
        JSR (HANDLERS,X)        ; the second handler
        INC STEPS

; Step 6: stack-relative and indirect long addressing.
        PEA $1357
        LDA 1,S                 ; the word just pushed
        STA STACKRESULT
        PLA
        LDA.W #COPY
        STA LPTR
        SEP #$20
        LDA #$7E
        STA LPTR+2              ; LPTR holds the 24-bit address $7E0200
        REP #$20
        LDY.W #2
        LDA [LPTR],Y
        STA LONGRESULT
        INC STEPS

; Step 7: a long branch over a stop, and a byte exchange.
        BRL over
        STP                     ; never reached
over    LDA.W #$1234
        XBA
        STA XBARESULT
        INC STEPS

        SEP #$20
        LDA #$A5
        STA.L MARKER            ; done
idle    BRA idle

handler0 LDA.W #$DEAD
        STA JTRESULT
        RTS
handler1 LDA.W #$BEEF
        STA JTRESULT
        RTS

ignore  RTI

stop    STP

HANDLERS DCW handler0,handler1

TABLE   DCB "65C816",0,1,2,$7F,$80,$FE,$FF
        DCB %10101010,-1,<$1234,>$1234
TABLEEND

; Internal header and vectors of bank 0.
        PAD $FFD5
        DCB $20,$00,$00,$00,$00,$00,$00 ; LoROM, ROM only; the assembler fills in the rest
        DCW $FFFF,$0000         ; checksum complement and checksum (not computed)
        DCW 0,0,stop,stop,ignore,ignore,0,ignore        ; native vectors: COP, BRK stop
        DCW 0,0,stop,0,ignore,ignore,stop,stop          ; emulation vectors
; The assembler writes the origin into the reset vector ($FFFC). The value placed there
; above is replaced by it; were it not, the CPU would start at "stop" and do nothing.

; Bank 1 begins here, at $018000.
hirom   SEI                     ; where a HiROM reading of the image would start the CPU
        STP

; A := 3 * A + 7, called with JSL from bank 0; A is 16 bits wide.
triple  STA SCRATCH
        ASL                     ; 2 * A
        CLC
        ADC SCRATCH             ; 3 * A
        JSL addseven            ; a long call within bank 1
        PHA
        SEP #$20
        PHK
        PLA
        STA FARBANK             ; the bank this routine runs in
        REP #$20
        PLA
        RTL

; A := A + 7; its JSL comes from the same bank, so the call must keep its bank byte $01.
addseven CLC
        ADC.W #7
        RTL

; The end of bank 1 looks like the header of a HiROM cartridge, and scores better than the
; real header: an emulator left to guess the layout runs this image as HiROM and stops at
; "hirom". The tests hand the emulator a LoROM memory map, so these bytes are never used.
        PAD $FFC0
        DCB "HIROM LOOK-ALIKE     "     ; title, 21 bytes
        DCB $21,$00,$08,$00,$01,$33,$00 ; HiROM, ROM only, 256 KB, no RAM, USA, maker $33
        DCW $AAAA,$5555         ; checksum complement and checksum that add up to $FFFF
        DCW 0,0,0,0,0,0,0,0
        DCW 0,0,0,0,0,0,$8000,0 ; reset vector: $8000, where "hirom" would be in a HiROM layout
