#include "board/board.h"

ENTRY(kernel_main)

SECTIONS
{
    .text KERNEL_ADDRESS : { *(.start) *(.text .text.* .rodata .rodata.* .strings.*) }
    /DISCARD/ : { *(*) }
}
