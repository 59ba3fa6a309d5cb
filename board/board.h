// The board's fixed numbers. They are macros because the assembler and the link map read this
// file too.
#pragma once

// RAM is used through kseg0 (cached) and the UART through kseg1 (uncached). Neither segment goes
// through the TLB: the physical address is what this mask leaves.
#define PHYSICAL_ADDRESS_MASK 0x1FFFFFFF

// Where the board's boot loader puts the image and starts it.
#define LOAD_ADDRESS 0x80060000

// What a kernel must be linked for. It can equal LOAD_ADDRESS because the loader has moved away
// before the first byte is unpacked.
#define KERNEL_ADDRESS 0x80060000

// Where the image moves itself to, and the only place where its C++ code can run.
#define LINK_ADDRESS 0x81800000

#define LARGEST_KERNEL (LINK_ADDRESS - KERNEL_ADDRESS)

// These follow the image, in this order; the probability workspace starts where they end.
#define STATE_BLOCK_SIZE 32
#define STACK_SIZE 0x2000

// The o32 calling convention: what the stack pointer must be a multiple of, and how much a routine
// may use above the one it is given.
#define STACK_ALIGNMENT 8
#define ARGUMENT_SAVE_AREA 16

// Both caches have lines of this size. The operations act on the line that holds an address.
#define CACHE_LINE 32
#define DCACHE_HIT_WRITEBACK_INVALIDATE 0x15
#define ICACHE_HIT_INVALIDATE 0x10

// A 16550-style UART whose registers are whole words.
#define UART_BASE 0xB8020000
#define UART_THR 0x00      // transmit holding register
#define UART_LSR 0x14      // line status register
#define UART_LSR_THRE 0x20 // the transmit holding register is empty
