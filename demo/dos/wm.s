# WM.EXE of the DOS demo release: a stand-in for the mailer's main program,
# so that the start command the installer queues ends at the DOS prompt.
#   WM                      shows the demo message, exit code 0
#   WM EXPORT [FILE]        writes a small configuration export to FILE
#                           (WENDMOR.AUT when none is named), as the installer
#                           has the installed program do before an upgrade
# An MZ program of exactly 512 bytes: a 32-byte header without relocations,
# then code and data in one segment, with a 256-byte stack behind them.
        .code16
        .text
        .globl _start
_start:
        .ascii  "MZ"
        .word   0               # bytes in the last page: 0 is a full page
        .word   1               # pages: the file is 512 bytes
        .word   0               # relocations
        .word   2               # header paragraphs
        .word   16              # extra paragraphs, minimum: the stack
        .word   16              # and maximum
        .word   0               # SS, from the load segment
        .word   480 + 256       # SP
        .word   0               # checksum
        .word   0               # IP
        .word   0               # CS
        .word   0x1C            # relocation table offset
        .word   0               # overlay
        .long   0
code:
        movw    %ds, %ax        # DS is the PSP: the command tail is at 80h
        movw    %ax, %es
        pushw   %cs
        popw    %ds
        movw    $0x81, %si
        call    skip_blanks
        movw    $export - code, %di
1:      movb    (%di), %al      # the first word, compared in any case
        testb   %al, %al
        jz      2f
        movb    %es:(%si), %ah
        andb    $0xDF, %ah
        cmpb    %al, %ah
        jne     message
        incw    %si
        incw    %di
        jmp     1b
2:      movb    %es:(%si), %al  # EXPORT must end there
        cmpb    $' ', %al
        je      3f
        cmpb    $'\t', %al
        je      3f
        cmpb    $0x0D, %al
        jne     message
3:      call    skip_blanks
        movw    $name - code, %di
        movw    $12, %cx        # a DOS name: at most 12 characters
4:      movb    %es:(%si), %al
        cmpb    $' ', %al
        jbe     5f
        movb    %al, (%di)
        incw    %si
        incw    %di
        loop    4b
5:      cmpw    $name - code, %di
        je      6f              # no name given: the default stands
        movb    $0, (%di)
6:      movw    $0x3C00, %ax    # create the export
        xorw    %cx, %cx
        movw    $name - code, %dx
        int     $0x21
        jc      failed
        movw    %ax, %bx
        movw    $0x4000, %ax
        movw    $text_end - text, %cx
        movw    $text - code, %dx
        int     $0x21
        jc      failed
        movb    $0x3E, %ah
        int     $0x21
        movw    $0x4C00, %ax
        int     $0x21
failed: movw    $0x4C01, %ax
        int     $0x21

message:
        movb    $0x09, %ah
        movw    $banner - code, %dx
        int     $0x21
        movw    $0x4C00, %ax
        int     $0x21

skip_blanks:
        movb    %es:(%si), %al
        cmpb    $' ', %al
        je      1f
        cmpb    $'\t', %al
        jne     2f
1:      incw    %si
        jmp     skip_blanks
2:      ret

banner: .ascii  "Wendmoor 3000 demo: the mailer itself is not part of this demo.\r\n$"
export: .asciz  "EXPORT"
name:   .asciz  "WENDMOR.AUT"   # and one byte more: room for 12 characters
        .byte   0
text:   .ascii  "; Wendmoor configuration export\r\n"
        .ascii  "Address=1:2604/3000\r\n"
        .ascii  "SysopName=Demo Sysop\r\n"
text_end:
        .org    512
