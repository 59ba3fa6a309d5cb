/*
 * Reads the 13-byte header in front of the carried stream into the shared state block. Every byte
 * goes through stream_read_byte, which moves cursor and count together, so both describe the
 * range-coded data when unpack_kernel takes over.
 */
#include "boot/stream_header.h"

#include "board/layout.h"

#include <lzma/LzmaDec.h>

namespace {

constexpr uint32_t header_size = LZMA_PROPS_SIZE + sizeof(uint64_t);

uint32_t read_little_endian_word() {
    uint32_t word = 0;
    // The bytes 00 00 80 00 give 0x00800000.
    for (uint32_t shift = 0; shift < 32; shift += 8)
        word |= uint32_t{stream_read_byte()} << shift;
    return word;
}

} // namespace

uint8_t stream_read_byte() {
    --state.stream_remaining;
    return *state.stream_cursor++;
}

header_result read_stream_header() {
    state.stream_cursor = payload_start;
    state.stream_remaining =
        reinterpret_cast<uintptr_t>(payload_end) - reinterpret_cast<uintptr_t>(payload_start);
    // Covers all 13 reads below: stream_read_byte checks nothing, and its count would wrap below
    // zero.
    if (state.stream_remaining < header_size)
        return header_result::bad_properties;

    uint8_t properties_block[LZMA_PROPS_SIZE];
    for (uint8_t& byte : properties_block)
        byte = stream_read_byte();
    state.unpacked_size = read_little_endian_word();
    read_little_endian_word(); // the size's high half

    // A larger kernel would be unpacked over the running loader; an empty one has no entry.
    if (state.unpacked_size == 0 || state.unpacked_size > LARGEST_KERNEL)
        return header_result::bad_properties;

    CLzmaProps properties;
    // Refuses a properties byte of 225 (9 * 5 * 5) or more.
    if (LzmaProps_Decode(&properties, properties_block, sizeof properties_block) != SZ_OK)
        return header_result::bad_properties;
    state.decoder.lzma_pb = properties.pb;
    state.decoder.lzma_lp = properties.lp;
    state.decoder.lzma_lc = properties.lc;
    return header_result::ok;
}
