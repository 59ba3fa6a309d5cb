// What the link map places, as the loader's C++ sees it.
#pragma once

#include "board/board.h"

#include <stdint.h>

// All that the LZMA decoder needs beside its input and output.
struct decoder_state {
    uint32_t lzma_lc; // literal context bits, 0 to 8
    uint32_t lzma_lp; // literal position bits, 0 to 4
    uint32_t lzma_pb; // position bits, 0 to 4
    uint32_t* prob_workspace;
};

// The loader's only static variables. They lie behind the image, and startup zeroes them.
struct state_block {
    uint32_t stream_remaining;
    const uint8_t* stream_cursor;
    decoder_state decoder;
    uint32_t unpacked_size;
    uint32_t kernel_base_addr;
};
static_assert(sizeof(state_block) == STATE_BLOCK_SIZE);

extern "C" {
extern const uint8_t payload_start[]; // the carried stream's first byte
extern const uint8_t payload_end[];   // one past its last
extern state_block state;
extern uint32_t workspace_start[]; // as long as the stream's properties ask for
}

// Opens the definition of a read-only string. The link map orders the groups; within a group the
// strings keep their source order. Plain .rodata will not do: the assembler pads it to 16 bytes.
#define LOADER_STRING(group)                                                                       \
    [[gnu::section(".strings." #group), gnu::aligned(4), gnu::no_reorder]] constexpr char
