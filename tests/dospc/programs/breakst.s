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
1:      movw    $0x3D01, %ax            # open for writing, else create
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
        movw    %di, %cx
        movw    %si, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
3:      movw    $0x4C00, %ax
        int     $0x21
name:   .asciz  "C:\\HARNESS\\BREAK.TXT"
on:     .ascii  "ON\r\n"
on_end:
off:    .ascii  "OFF\r\n"
off_end:
