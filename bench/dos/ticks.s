# TICKS.COM: appends the BIOS tick count (the dword at 0040:006Ch, 18.2 a
# second of the emulated clock) to C:\TICKS.TXT as eight hex digits and a
# line end, for the benchmark to time what runs between two calls.
        .code16
        .text
        .globl _start
_start:
        pushw   %ds
        movw    $0x0040, %ax
        movw    %ax, %ds
        cli
        movw    0x6C, %ax
        movw    0x6E, %dx
        sti
        popw    %ds
        shll    $16, %edx
        movw    %ax, %dx
        movl    %edx, %eax              # the count as one 32-bit number
        movw    $line + 8, %di
        movw    $8, %cx
1:      decw    %di                     # the low digit last
        movb    %al, %bl
        andb    $0x0F, %bl
        addb    $'0', %bl
        cmpb    $'9', %bl
        jbe     2f
        addb    $'A' - '9' - 1, %bl
2:      movb    %bl, (%di)
        shrl    $4, %eax
        loop    1b
        movw    $0x3D01, %ax            # open for writing, or create
        movw    $name, %dx
        int     $0x21
        jnc     3f
        movw    $0x3C00, %ax
        xorw    %cx, %cx
        int     $0x21
        jc      done
3:      movw    %ax, %bx
        movw    $0x4202, %ax            # to the end
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        movb    $0x40, %ah
        movw    $10, %cx
        movw    $line, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
done:   movw    $0x4C00, %ax
        int     $0x21
name:   .asciz  "C:\\TICKS.TXT"
line:   .ascii  "00000000\r\n"
