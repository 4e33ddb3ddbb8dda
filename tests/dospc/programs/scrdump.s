# SCRDUMP.COM: writes the text page (4000 bytes; B000h on a monochrome
# adapter, else B800h) and the 256 bytes of the BIOS data area to
# C:\HARNESS\SCREEN.BIN, for a test to read back what a program left on the
# screen and in the keyboard ring. Then it empties the ring, so that the
# command interpreter types nothing of it afterwards.
        .code16
        .text
        .globl _start
_start:
        movw    $0x3C00, %ax            # create the file
        xorw    %cx, %cx
        movw    $name, %dx
        int     $0x21
        jc      fail
        movw    %ax, %bx
        int     $0x11                   # equipment: bits 4-5 = 11b is mono
        andw    $0x30, %ax
        movw    $0xB800, %dx
        cmpw    $0x30, %ax
        jne     1f
        movw    $0xB000, %dx
1:      pushw   %ds
        movw    %dx, %ds
        xorw    %dx, %dx
        movw    $4000, %cx
        movb    $0x40, %ah
        int     $0x21
        movw    $0x0040, %ax
        movw    %ax, %ds
        xorw    %dx, %dx
        movw    $256, %cx
        movb    $0x40, %ah
        int     $0x21
        cli                             # head := tail
        movw    0x1C, %ax
        movw    %ax, 0x1A
        sti
        popw    %ds
        movb    $0x3E, %ah
        int     $0x21
        movw    $0x4C00, %ax
        int     $0x21
fail:   movw    $0x4C01, %ax
        int     $0x21
name:   .asciz  "C:\\HARNESS\\SCREEN.BIN"
