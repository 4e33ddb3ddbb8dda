# QUEUE.COM: puts D and Enter behind what the BIOS keyboard ring holds, so
# that the command interpreter, once it has run the keys a program queued,
# runs D.BAT of the harness (on PATH): the screen dump of a run that the
# shell goes on with.
        .code16
        .text
        .globl _start
_start:
        movb    $0x05, %ah              # store a key: CH scan code, CL character
        movw    $0x2044, %cx            # D
        int     $0x16
        movb    $0x05, %ah
        movw    $0x1C0D, %cx            # Enter
        int     $0x16
        movw    $0x4C00, %ax
        int     $0x21
