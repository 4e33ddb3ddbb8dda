# VIDMODE.COM N: sets BIOS video mode N (one digit, 0 to 9): "VIDMODE 1"
# starts the next program in 40 x 25 colour text.
        .code16
        .text
        .globl _start
_start:
        movw    $0x81, %si
1:      lodsb
        cmpb    $' ', %al
        je      1b
        subb    $'0', %al
        xorb    %ah, %ah
        int     $0x10
        movw    $0x4C00, %ax
        int     $0x21
