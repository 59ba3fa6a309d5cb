// The carried stream is in the LZMA-alone format, with little-endian fields:
//
//     0   properties byte, lc + 9 * lp + 45 * pb
//     1   dictionary size, 32 bits, ignored
//     5   unpacked size, 64 bits, of which the high half is ignored
//     13  range-coded data, up to payload_end
#pragma once

#include <stdint.h>

enum class header_result {
    ok,
    bad_properties,
};

// Takes the byte at stream_cursor. The caller makes sure that one is left.
uint8_t stream_read_byte();

// Sets unpacked_size and leaves stream_cursor and stream_remaining on the range-coded data; on ok
// it sets lzma_lc, lzma_lp and lzma_pb too. A stream too short for a header and a size that no
// kernel can have here count as bad properties.
[[nodiscard]] header_result read_stream_header();
