// The two things that the loader asks of the processor and plain C++ cannot say.
#pragma once

#include "board/board.h"

#include <stdint.h>

// Makes what was stored into one cache line visible to instruction fetch. The write-back comes
// first, or the instruction cache could refill from stale memory.
inline void make_line_coherent(uint32_t line) {
    asm volatile("cache %1, 0(%0)\n\t"
                 "cache %2, 0(%0)"
                 :
                 : "r"(line), "i"(DCACHE_HIT_WRITEBACK_INVALIDATE), "i"(ICACHE_HIT_INVALIDATE)
                 : "memory");
}

// A branch to itself, which only a reset leaves.
[[noreturn]] inline void spin_forever() {
    for (;;)
        asm volatile(""); // A compiler may assume that a loop with no side effect ends.
}
