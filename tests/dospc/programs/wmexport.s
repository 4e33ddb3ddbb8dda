# A stand-in for an installed WM.EXE (a COM image under that name): creates
# WENDMOR.AUT in the current directory, as the product's export would.
        .code16
        .text
        .globl _start
_start:
        call    export
        movw    $0x4C00, %ax
        int     $0x21
        .include "harness.inc"
