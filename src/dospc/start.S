// Start-up and the machine's doors for the DOS program: the entry point,
// one stub per software interrupt the PC uses, the exec call that survives
// old DOS versions losing every register, and the C library's four memory
// routines. Assembled as .code16gcc, so the C++ code calls these with its
// own 32-bit calling convention.
        .code16gcc
        .section .startup, "ax"
        .globl _start
// DOS enters with CS:IP and SS:SP from the MZ header (SS = the data segment,
// SP = the top of the stack), DS = ES = the PSP.
_start:
        movw    %ss, %ax
        movw    %es, %bx
        movw    %ax, %ds
        movw    %ax, %es
        movzwl  %sp, %esp               // the high word must be 0 in real mode
        // DOS leaves the memory behind the image as it was: clear .bss.
        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        xorl    %eax, %eax
        cld
        rep stosb
        movw    %bx, DosPspSegment
        // The program's own INT 1Bh, 23h and 24h for the whole run. DOS puts
        // the caller's 23h and 24h back from the PSP at 4Ch; 1Bh, the BIOS's
        // Ctrl+Break, is kept to be put back by DosRestoreBreakVector.
        movw    $0x351B, %ax
        int     $0x21
        movw    %bx, savedInt1B
        movw    %es, savedInt1B + 2
        pushw   %ds
        popw    %es
        pushw   %ds
        pushw   %cs
        popw    %ds
        movw    $0x251B, %ax
        movw    $DosBreakHandler, %dx
        int     $0x21
        movw    $0x2523, %ax
        int     $0x21
        movw    $0x2524, %ax
        movw    $DosCriticalErrorHandler, %dx
        int     $0x21
        popw    %ds
        calll   DosMain                 // ends the program itself
0:      hlt
        jmp     0b

        .text
// What a C++ caller expects kept (EBP, EBX, ESI, EDI, and DS and ES, which
// a DOS call may change): 20 bytes on the stack, the first argument above.
.macro SAVE_REGS
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
.endm
.macro RESTORE_REGS_AND_RETURN
        popw    %es
        popw    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl
.endm

// The register image the stubs load and store. Laid out as DosRegs in
// dos_regs.h: ax bx cx dx si di ds es, then the flags after the call.
.macro INT_STUB name, number
        .globl \name
\name:
        incl    DosServices
        SAVE_REGS
        movl    24(%esp), %ebp          // DosRegs*, addressed through SS
        movw    0(%ebp), %ax
        movw    2(%ebp), %bx
        movw    4(%ebp), %cx
        movw    6(%ebp), %dx
        movw    8(%ebp), %si
        movw    10(%ebp), %di
        movw    14(%ebp), %es
        movw    12(%ebp), %ds
        int     $\number
        pushfw
        movw    %ax, 0(%ebp)
        movw    %bx, 2(%ebp)
        movw    %cx, 4(%ebp)
        movw    %dx, 6(%ebp)
        movw    %si, 8(%ebp)
        movw    %di, 10(%ebp)
        movw    %ds, 12(%ebp)
        movw    %es, 14(%ebp)
        popw    16(%ebp)
        RESTORE_REGS_AND_RETURN
.endm

        INT_STUB DosInt21, 0x21
        INT_STUB BiosInt10, 0x10

// uint64_t NAME(ax, bx, cx, dx): the interrupt with those four registers
// and DS = ES = the data segment, as C++ code always has them. Returns DX:AX
// in bits 0-31, the flags in bits 32-47 and BX in bits 48-63.
.macro CALL_STUB name, number
        .globl \name
\name:
        incl    DosServices
        SAVE_REGS
        movl    24(%esp), %eax
        movl    28(%esp), %ebx
        movl    32(%esp), %ecx
        movl    36(%esp), %edx
        int     $\number
        pushw   %bx
        pushfw
        popl    %ecx
        shll    $16, %edx
        movw    %ax, %dx
        movl    %edx, %eax
        movl    %ecx, %edx
        RESTORE_REGS_AND_RETURN
.endm

        CALL_STUB DosCall21, 0x21
        CALL_STUB BiosCall10, 0x10
        CALL_STUB MultiplexCall2F, 0x2F
        INT_STUB BiosInt11, 0x11
        INT_STUB BiosInt16, 0x16

// INT 1Bh and 23h: Ctrl+Break, Ctrl+C. At 1Bh DOS's own handler would note
// a break for its next check (which writes "^C"), so the BIOS's 0000h key
// is all that stays; at 23h IRET tells DOS to go on with the call.
DosBreakHandler:
        iretw

// INT 24h: a critical error. Fail (3) where AH bit 3 allows it, else Ignore
// (0): DOS 2 and 3.0 set no such bit and know no Fail; DOS 3.1 and later
// turn an Ignore they do not allow into Fail. Only AL may change.
DosCriticalErrorHandler:
        movb    $0, %al
        testb   $0x08, %ah
        jz      5f
        movb    $3, %al
5:      iretw

// void DosRestoreBreakVector(): the caller's INT 1Bh back, before 4Ch.
        .globl DosRestoreBreakVector
DosRestoreBreakVector:
        pushw   %ds
        movw    $0x251B, %ax
        ldsw    savedInt1B, %dx
        int     $0x21
        popw    %ds
        retl

// int DosExecCall(const char* path, void* paramBlock): 4B00h. DOS before
// 3.0 keeps only CS:IP across the call, so SS:SP live in the code segment.
// Returns AX with the carry flag in bit 16.
        .globl DosExecCall
DosExecCall:
        SAVE_REGS
        movl    24(%esp), %edx
        movl    28(%esp), %ebx
        movw    %ss, %cs:savedSs
        movw    %sp, %cs:savedSp
        movw    $0x4B00, %ax
        int     $0x21
        cli
        movw    %cs:savedSs, %ss
        movw    %cs:savedSp, %sp
        sti
        movzwl  %ax, %eax
        jnc     1f
        orl     $0x10000, %eax
1:      RESTORE_REGS_AND_RETURN
savedSs: .word 0
savedSp: .word 0

        .data
savedInt1B: .word 0, 0

// The memory routines GCC may call, near pointers in DS = ES. memcpy is
// memmove: a copy that minds overlap serves both.
        .globl memcpy
        .globl memmove
memcpy:
memmove:
        pushl   %esi
        pushl   %edi
        movl    12(%esp), %edi
        movl    16(%esp), %esi
        movl    20(%esp), %ecx
        movl    %edi, %eax
        cmpl    %esi, %edi
        jbe     2f
        leal    -1(%esi,%ecx), %esi
        leal    -1(%edi,%ecx), %edi
        std
        rep movsb
        cld
        jmp     3f
2:      cld
        rep movsb
3:      popl    %edi
        popl    %esi
        retl

        .globl memset
memset:
        pushl   %edi
        movl    8(%esp), %edi
        movl    12(%esp), %eax
        movl    16(%esp), %ecx
        movl    %edi, %edx
        cld
        rep stosb
        movl    %edx, %eax
        popl    %edi
        retl

        .globl memcmp
memcmp:
        pushl   %esi
        pushl   %edi
        movl    12(%esp), %esi
        movl    16(%esp), %edi
        movl    20(%esp), %ecx
        xorl    %eax, %eax
        cld
        repe cmpsb
        je      4f
        movzbl  -1(%esi), %eax
        movzbl  -1(%edi), %edx
        subl    %edx, %eax
4:      popl    %edi
        popl    %esi
        retl
        .section .note.GNU-stack, "", @progbits
