// The loader at the edges of what it takes: the extreme workspaces, damaged streams, its footprint.

#include "emulator/budget.h"
#include "tests/rig.h"
#include "tests/streams.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

TEST(limits, the_workspace_is_as_long_as_the_properties_ask) {
    const struct {
        const char *lc, *lp, *pb;
        uint32_t size;
    } cases[] = {
        {"-lc0", "-lp0", "-pb0", 10'456},
        {"-lc1", "-lp2", "-pb2", 31'960},
        {"-lc8", "-lp4", "-pb4", 12'590'296},
    };
    const bytes kernel = make_kernel(30'000);
    const scratch_directory scratch;
    write_file(scratch / "kernel", kernel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lc);
        run_tool({"lzma_alone", "e", scratch / "kernel", scratch / "stream", c.lc, c.lp, c.pb});
        rig rig(read_file(scratch / "stream"));
        EXPECT_EQ(rig.finish(), outcome::arrived);
        EXPECT_TRUE(rig.holds_kernel(kernel));
        EXPECT_EQ(rig.highest_write, rig.workspace.start + c.size);
    }
}

// In both sweeps the rig fails the test on a fault, an endless run or a stray read or write.

TEST(limits, a_flipped_bit_ends_in_one_of_the_three_transcripts) {
    const bytes stream = compress_kernel(make_kernel(400));
    std::mt19937 random(3);
    std::map<std::string, int> seen;
    for (size_t offset = 0; offset < stream.size(); ++offset) {
        // Every bit of the header, and one in each byte of the data.
        const auto chosen = random() % 8;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (offset >= header_size && bit != chosen)
                continue;
            SCOPED_TRACE(testing::Message() << "byte " << offset << ", bit " << bit);
            rig rig(with_bytes(stream, offset, {static_cast<uint8_t>(stream[offset] ^ 1 << bit)}));
            const bool entered = rig.finish() == outcome::arrived;
            EXPECT_EQ(entered, rig.board.uart.sent == success_transcript);
            ++seen[rig.board.uart.sent];
        }
    }
    EXPECT_EQ(seen.size(), 3);
    for (const auto& known : {success_transcript, bad_properties_transcript, data_error_transcript})
        EXPECT_GT(seen[known], 0) << known;
}

// The cut comes before the link, so payload_end moves with it. An image that loses its tail later
// keeps its payload_end, and may well enter a wrong kernel.
TEST(limits, a_stream_cut_before_linking_halts) {
    const bytes stream = compress_kernel(make_kernel(400));
    for (size_t size = 0; size < stream.size(); ++size) {
        SCOPED_TRACE(size);
        rig rig(first_bytes(stream, size));
        EXPECT_EQ(rig.finish(), outcome::halted);
        EXPECT_EQ(rig.board.uart.sent,
                  size < header_size ? bad_properties_transcript : data_error_transcript);
    }
}

TEST(limits, code_and_stack_stay_within_budget) {
    rig rig(compress_kernel(make_kernel(1000)));
    ASSERT_EQ(rig.finish(), outcome::arrived);
    EXPECT_LE(rig.payload.start - link_address, code_budget);
    EXPECT_LE(rig.stack.end() - rig.board.lowest_sp, stack_budget);
}

} // namespace
