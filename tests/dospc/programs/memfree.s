# MEMFREE.COM: gives back all but its first 1 KB (4Ah), asks DOS for the
# largest free block (48h with BX = FFFFh) and appends it, in paragraphs as
# five decimal digits and a line end, to C:\HARNESS\MEMFREE.TXT. Started
# with a command tail (as WM.EXE by "WM EXPORT WENDMOR.AUT"), it also
# exports as the export stand-in does.
        .code16
        .text
        .globl _start
_start:
        movw    $0x3FE, %sp             # the stack inside the kept 1 KB
        movb    $0x4A, %ah
        movw    $0x40, %bx              # ES is the PSP
        int     $0x21
        movb    $0x48, %ah
        movw    $0xFFFF, %bx
        int     $0x21
        movw    %bx, %ax                # five digits, last first
        movw    $digits + 5, %di
        movw    $10, %cx
1:      xorw    %dx, %dx
        divw    %cx
        addb    $'0', %dl
        decw    %di
        movb    %dl, (%di)
        cmpw    $digits, %di
        jne     1b
        movw    $name, %dx
        movw    $digits, %si
        movw    $7, %di
        call    append
        cmpb    $0, 0x80                # no command tail: no export
        je      2f
        call    export
2:      movw    $0x4C00, %ax
        int     $0x21
name:   .asciz  "C:\\HARNESS\\MEMFREE.TXT"
digits: .ascii  "00000\r\n"
        .include "harness.inc"
