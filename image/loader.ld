/* The loader image at its link address, and the memory behind it. Goes through the preprocessor. */

#include "board/board.h"

OUTPUT_FORMAT("elf32-tradbigmips")
ENTRY(startup)

SECTIONS
{
    .image LINK_ADDRESS : {
        *(.start)
        . = ALIGN(16);
        *(.text .text.*)

        strings_start = .;
        *(.strings.console)
        *(.strings.boot)
        . = ALIGN(4);

        payload_start = .;
        KEEP(*stream.lzma(.data))
        payload_end = .;
    }

    /* Addresses only: none of this takes a byte in the image. The stack gets its alignment from
       the state block, since the sizes in between keep it. */
    state = ALIGN(payload_end, STACK_ALIGNMENT);
    state_end = state + STATE_BLOCK_SIZE;
    stack_top = state_end + STACK_SIZE;
    workspace_start = stack_top;

    /DISCARD/ : { *(.MIPS.abiflags .reginfo .pdr .mdebug.* .gnu.attributes .comment .note.*) }

    .stray : { *(*) }
}

ASSERT(startup == LINK_ADDRESS, "startup must be the image's first instruction")
ASSERT((stack_top - ARGUMENT_SAVE_AREA) % 8 == 0,
       "the stack pointer must start on a multiple of 8, or 64-bit arguments are misread")
ASSERT(SIZEOF(.stray) == 0,
       "the image holds only code and LOADER_STRINGs; variables belong in the state block")
