#include "tests/rig.h"
#include "tests/streams.h"

#include <gtest/gtest.h>

namespace {

// As read_stream_header and unpack_kernel return them in v0.
constexpr uint32_t ok = 0;
constexpr uint32_t refused = 1;

uint32_t result_of(rig& rig, const std::string& routine) {
    EXPECT_EQ(rig.call(routine), outcome::arrived);
    EXPECT_TRUE(rig.uart_accesses.empty());
    return rig.board.get(gpr::v0);
}

TEST(stream_header, is_read_whole_and_then_judged) {
    const struct {
        uint8_t properties;
        uint64_t size;
        uint32_t result, lc, lp, pb;
    } cases[] = {
        {0x00, 1, ok, 0, 0, 0},
        {0x2C, 0x0155CBAD, ok, 8, 4, 0},
        {0x2D, 0x013FFFFF, ok, 0, 0, 1},
        {0x5D, largest_kernel, ok, 3, 0, 2},
        {0x6D, 0xFFFFFFFF'00000080, ok, 1, 2, 2},
        {0xE0, 100, ok, 8, 4, 4},
        {0xE1, 100, refused, 0, 0, 0},
        {0xFF, 100, refused, 0, 0, 0},
        {0x6D, 0, refused, 0, 0, 0},
        {0x6D, 0x00000001'00000000, refused, 0, 0, 0},
        {0x6D, largest_kernel + 1, refused, 0, 0, 0},
        {0x6D, 0x80000000, refused, 0, 0, 0},
        {0x6D, UINT64_MAX, refused, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.properties} << ", " << c.size);
        rig rig(with_declared_size(with_bytes(noise(20), 0, {c.properties}), c.size));
        EXPECT_EQ(result_of(rig, "read_stream_header"), c.result);
        const state_words expected = {7, rig.payload.start + 13,        c.lc, c.lp, c.pb,
                                      0, static_cast<uint32_t>(c.size), 0};
        EXPECT_EQ(rig.state(), expected);
    }
}

TEST(stream_header, is_not_read_at_all_from_a_stream_too_short_for_it) {
    const bytes stream = compress_kernel(make_kernel(100));
    for (const uint32_t size : {0u, 1u, 12u}) {
        rig rig(first_bytes(stream, size));
        EXPECT_EQ(result_of(rig, "read_stream_header"), refused);
        EXPECT_EQ(rig.state(), (state_words{size, rig.payload.start}));
    }
}

TEST(unpacking, gives_exactly_the_declared_bytes) {
    const bytes kernel = make_kernel(30'000);
    const bytes stream = compress_kernel(kernel);
    const bytes one_long_repeat(200, 'k');
    const struct {
        const char* name;
        bytes stream, expected;
    } cases[] = {
        {"dictionary size 0", with_bytes(stream, 1, {0, 0, 0, 0}), kernel},
        {"dictionary size all ones", with_bytes(stream, 1, {255, 255, 255, 255}), kernel},
        {"bytes behind the data", first_bytes(stream, stream.size() + 50), kernel},
        {"data beyond the size", with_declared_size(stream, 20'000), first_bytes(kernel, 20'000)},
        {"repeat across the size", with_declared_size(compress_kernel(one_long_repeat), 99),
         first_bytes(one_long_repeat, 99)},
        {"another encoder, with an end marker", stream_with_end_marker(kernel), kernel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig rig(c.stream);
        EXPECT_EQ(rig.finish(), outcome::arrived);
        EXPECT_TRUE(rig.holds_kernel(c.expected));
    }
}

TEST(unpacking, reports_data_that_falls_short_of_the_declared_size) {
    const bytes kernel = make_kernel(1000);
    const bytes stream = compress_kernel(kernel);
    const struct {
        const char* name;
        bytes stream;
        uint32_t most_written;
    } cases[] = {
        {"no data", first_bytes(stream, header_size), 0},
        {"four bytes of data", first_bytes(stream, header_size + 4), 0},
        {"a match at the very start", with_bytes(stream, header_size, {0, 0x80, 0, 0, 0}), 0},
        {"a repeat at the very start", with_bytes(stream, header_size, {0, 0xC0, 0, 0, 0}), 0},
        {"the last byte missing", first_bytes(stream, stream.size() - 1), 1000},
        {"an early end marker", with_declared_size(stream_with_end_marker(kernel), 1001), 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig rig(c.stream);
        rig.kernel.size = c.most_written;
        EXPECT_EQ(rig.finish(), outcome::halted);
        EXPECT_EQ(rig.board.uart.sent, data_error_transcript);
    }
}

} // namespace
