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
        movw    $0x3D01, %ax            # open for writing, else create
        movw    $name, %dx
        int     $0x21
        jnc     2f
        movw    $0x3C00, %ax
        xorw    %cx, %cx
        int     $0x21
        jc      3f
2:      movw    %ax, %bx
        movw    $0x4202, %ax            # to the end
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        movb    $0x40, %ah
        movw    $report_end - report, %cx
        movw    $report, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
3:      movw    $0x3C00, %ax
        xorw    %cx, %cx
        movw    $export, %dx
        int     $0x21
        jc      4f
        movw    %ax, %bx
        movw    $0x4000, %ax
        movw    $text_end - text, %cx
        movw    $text, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
4:      movw    $0x4C00, %ax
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
export: .asciz  "WENDMOR.AUT"
text:   .ascii  "exported configuration\r\n"
text_end:
