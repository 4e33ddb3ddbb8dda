# CLEAR.COM: clears the screen through the BIOS, by setting the video mode
# it is in again, and so stands in for the shell's CLS, with which DOSBox-X's
# wasm build now and then aborts.
        .code16
        .text
        .globl _start
_start:
        movb    $0x0F, %ah              # the current mode into AL
        int     $0x10
        xorb    %ah, %ah                # set it: the page is cleared, the cursor at the top-left
        int     $0x10
        movw    $0x4C00, %ax
        int     $0x21
