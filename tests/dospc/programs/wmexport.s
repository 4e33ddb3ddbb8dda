# A stand-in for an installed WM.EXE (a COM image under that name): creates
# WENDMOR.AUT in the current directory, as the product's export would.
        .code16
        .text
        .globl _start
_start:
        movw    $0x3C00, %ax
        xorw    %cx, %cx
        movw    $name, %dx
        int     $0x21
        jc      1f
        movw    %ax, %bx
        movw    $0x4000, %ax
        movw    $text_end - text, %cx
        movw    $text, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
1:      movw    $0x4C00, %ax
        int     $0x21
name:   .asciz  "WENDMOR.AUT"
text:   .ascii  "exported configuration\r\n"
text_end:
