# STUFF.COM: puts the characters of its command tail (after the blank that
# begins it) into the BIOS keyboard ring through INT 16h function 05h, with
# scan code 0, as keys typed ahead would wait there; the rest is lost once
# the ring is full.
        .code16
        .text
        .globl _start
_start:
        movw    $0x81, %si
        xorw    %di, %di
        movb    0x80, %cl               # the tail's length
        xorb    %ch, %ch
        movw    %si, %di
        addw    %cx, %di                # its end
        cmpw    %di, %si
        jae     done
        cmpb    $' ', (%si)
        jne     next
        incw    %si
next:   cmpw    %di, %si
        jae     done
        movb    (%si), %cl
        xorb    %ch, %ch
        movb    $0x05, %ah
        int     $0x16
        incw    %si
        testb   %al, %al                # 1: the ring is full
        jz      next
done:   movw    $0x4C00, %ax
        int     $0x21
