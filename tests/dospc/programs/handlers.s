# A stand-in WM.EXE that looks at the handlers of the program that started
# it (a child inherits INT 23h and 24h): it raises INT 24h as DOS would for
# four sets of allowed answers (AH bits 3 Fail, 4 Retry, 5 Ignore) and INT
# 23h, and appends "AL AL AL AL RETURNED" in hex, with a line end, to
# C:\HARNESS\HANDLERS.TXT; then it exports as the export stand-in does.
        .code16
        .text
        .globl _start
_start:
        movw    $report, %di
        movw    $allowed, %si
        movw    $4, %cx
1:      lodsb                           # AH: the answers DOS allows
        movb    %al, %ah
        movb    $0xFF, %al
        pushw   %cx
        pushw   %si
        pushw   %di
        movw    $0x0002, %di            # error code: drive not ready
        int     $0x24
        popw    %di
        popw    %si
        popw    %cx
        call    hex
        loop    1b
        int     $0x23                   # comes back when the handler goes on
        movw    $name, %dx
        movw    $report, %si
        movw    $report_end - report, %di
        call    append
        call    export
        movw    $0x4C00, %ax
        int     $0x21

# AL as two hex digits and a blank at DI.
hex:    movb    %al, %ah
        shrb    $4, %al
        call    digit
        movb    %ah, %al
        andb    $15, %al
        call    digit
        movb    $' ', (%di)
        incw    %di
        ret
digit:  addb    $'0', %al
        cmpb    $'9', %al
        jbe     5f
        addb    $7, %al
5:      movb    %al, (%di)
        incw    %di
        ret

allowed: .byte  0x38, 0x08, 0x30, 0x00  # all; Fail; Retry and Ignore; none (DOS 2)
name:   .asciz  "C:\\HARNESS\\HANDLERS.TXT"
report: .ascii  "-- -- -- -- RETURNED\r\n"
report_end:
        .include "harness.inc"
