# AFTER.COM: run by the page's DOS machine right after the installer ends,
# before the command interpreter takes the keys the installer queued. It
# records, in Y:\AFTER.BIN, the text page as the installer left it (4000
# bytes at B800h: the page's machine has a colour VGA), the current directory
# (67 bytes: "X:\" and the path, NUL-filled), then 22 bytes for each file
# there, as find-first puts them into the DTA: attribute, time, date, size
# and NUL-ended name. The file is written as AFTER.$$$ and renamed once
# whole, so the page never reads half of it.
        .code16
        .text
        .globl _start
_start:
        movb    $0x19, %ah              # current drive
        int     $0x21
        addb    $'A', %al
        movb    %al, dir
        movb    $0x47, %ah              # its current directory, after "X:\"
        xorb    %dl, %dl
        movw    $dir + 3, %si
        int     $0x21
        movw    $0x3C00, %ax
        xorw    %cx, %cx
        movw    $temp, %dx
        int     $0x21
        jc      fail
        movw    %ax, handle
        movw    %ax, %bx
        pushw   %ds
        movw    $0xB800, %dx
        movw    %dx, %ds
        xorw    %dx, %dx
        movw    $4000, %cx
        movb    $0x40, %ah
        int     $0x21
        popw    %ds
        movw    $dir_end - dir, %cx
        movw    $dir, %dx
        movb    $0x40, %ah
        int     $0x21
        movb    $0x4E, %ah              # every plain file of the directory
        xorw    %cx, %cx
        movw    $pattern, %dx
        int     $0x21
        jc      2f
3:      movw    handle, %bx
        movw    $22, %cx
        movw    $0x95, %dx              # the PSP's DTA from its attribute on
        movb    $0x40, %ah
        int     $0x21
        movb    $0x4F, %ah
        int     $0x21
        jnc     3b
2:      movw    handle, %bx
        movb    $0x3E, %ah
        int     $0x21
        movw    $temp, %dx
        movw    $name, %di
        movb    $0x56, %ah
        int     $0x21
        jc      fail
        movw    $0x4C00, %ax
        int     $0x21
fail:   movw    $0x4C01, %ax
        int     $0x21
temp:   .asciz  "Y:\\AFTER.$$$"
name:   .asciz  "Y:\\AFTER.BIN"
pattern: .asciz "*.*"
handle: .word   0
dir:    .ascii  "C:\\"
        .space  64
dir_end:
