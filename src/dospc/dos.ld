/* The DOS program file: a 32-byte MZ header without relocations, the code
   segment, then the data segment's initialised part. DS = ES = SS = the data
   segment, which holds .rodata, .data, .bss and the stack from offset 0;
   the code segment starts at offset 0 too. The header asks for exactly the
   memory behind the image that .bss and the stack need, so DOS keeps the
   rest for the far block and for child programs. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = DEFINED(STACK_SIZE) ? STACK_SIZE : 12288;
HEADER_SIZE = 32;

SECTIONS
{
    .header 0 : AT(0)
    {
        SHORT(0x5A4D)                               /* "MZ" */
        SHORT(_file_size % 512)                     /* bytes in the last page */
        SHORT((_file_size + 511) / 512)             /* pages */
        SHORT(0)                                    /* relocations */
        SHORT(HEADER_SIZE / 16)                     /* header paragraphs */
        SHORT(_extra_paragraphs)                    /* minimum memory */
        SHORT(_extra_paragraphs)                    /* maximum: the same */
        SHORT(_code_paragraphs)                     /* SS, from the load segment */
        SHORT(_stack_top)                           /* SP */
        SHORT(0)                                    /* checksum */
        SHORT(0)                                    /* IP */
        SHORT(0)                                    /* CS */
        SHORT(0x1C)                                 /* relocation table offset */
        SHORT(0)                                    /* overlay */
        LONG(0)                                     /* to 32 bytes */
    }

    .text 0 : AT(HEADER_SIZE)
    {
        *(.startup)
        *(.text .text.*)
        . = ALIGN(16);
    }
    _code_size = SIZEOF(.text);
    _code_paragraphs = _code_size / 16;

    .data 0 : AT(HEADER_SIZE + _code_size)
    {
        *(.rodata .rodata.*)
        *(.data .data.*)
    }
    _data_init_size = SIZEOF(.data);
    _file_size = HEADER_SIZE + _code_size + _data_init_size;

    .bss (NOLOAD) : ALIGN(4)
    {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    _stack_top = ALIGN(__bss_end, 16) + STACK_SIZE;
    _data_segment_size = _stack_top;
    _extra_paragraphs = (_stack_top - _data_init_size + 15) / 16;
    ASSERT(_stack_top <= 0xFFF0, "data, .bss and the stack pass the 64 KB data segment")
    ASSERT(_file_size < 46000, "the DOS image reaches the directory offset 46,000")

    /* DOS runs no static constructors: an object that needs one must be
       made constinit instead. */
    .init_array (NOLOAD) : { *(.init_array*) *(.ctors*) }
    ASSERT(SIZEOF(.init_array) == 0, "a static constructor in the DOS program: make the object constinit")

    /DISCARD/ : { *(.note*) *(.comment) *(.eh_frame*) *(.fini_array*) *(.dtors*) }
}
