# BREAKST.COM: appends the BREAK state (3300h) as "ON" or "OFF" and a line
# end to C:\HARNESS\BREAK.TXT, for a test to see the state a program left.
        .code16
        .text
        .globl _start
_start:
        movw    $0x3300, %ax
        int     $0x21
        movw    $off, %si
        movw    $off_end - off, %di
        testb   %dl, %dl
        jz      1f
        movw    $on, %si
        movw    $on_end - on, %di
1:      movw    $name, %dx
        call    append
        movw    $0x4C00, %ax
        int     $0x21
name:   .asciz  "C:\\HARNESS\\BREAK.TXT"
on:     .ascii  "ON\r\n"
on_end:
off:    .ascii  "OFF\r\n"
off_end:
        .include "harness.inc"
