# A stand-in for PKZIP (a COM image): creates the archive named by the first
# word of its command tail, holding one line, so a test can tell a backup
# made by this run from an earlier one.
        .code16
        .text
        .globl _start
_start:
        movw    $0x81, %si
1:      lodsb                           # skip blanks before the name
        cmpb    $' ', %al
        je      1b
        cmpb    $13, %al
        je      done
        leaw    -1(%si), %dx
2:      lodsb                           # the name ends at a blank or CR
        cmpb    $' ', %al
        je      3f
        cmpb    $13, %al
        jne     2b
3:      movb    $0, -1(%si)
        movw    $0x3C00, %ax
        xorw    %cx, %cx
        int     $0x21
        jc      done
        movw    %ax, %bx
        movw    $0x4000, %ax
        movw    $text_end - text, %cx
        movw    $text, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
done:   movw    $0x4C00, %ax
        int     $0x21
text:   .ascii  "new backup\r\n"
text_end:
