#include "tests/rig.h"
#include "tests/streams.h"

#include <gtest/gtest.h>

namespace {

event_list cp0_set_up(uint32_t status, uint32_t config) {
    constexpr auto write = event_kind::write_cp0;
    return {{write, 18, 0},      {write, 19, 0},    {write, 13, 0},
            {write, 12, status}, {event_kind::ehb}, {write, 16, config},
            {write, 9, 0},       {write, 11, 0},    {event_kind::ehb}};
}

// What startup does with the processor once coprocessor 0 is set up.
event_list events_after_set_up(const rig& rig) {
    const auto set_up = static_cast<ptrdiff_t>(cp0_set_up(0, 0).size());
    return {rig.board.events.begin() + set_up, rig.board.events.end()};
}

TEST(startup, sets_up_coprocessor_0_in_order_and_keeps_the_other_bits) {
    const struct {
        uint32_t status, k0, status_after;
    } cases[] = {
        {0x0040A417, 2, 0x1040A400},
        {0x00000000, 3, 0x10000000},
        {0x1000FF0B, 4, 0x1000FF00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.status));
        // At the link address there is no copy, so these are all the events there may be.
        rig rig(noise(20), link_address);
        rig.board.set(cp0::status, c.status);
        rig.board.set(cp0::config, c.k0);
        const uint32_t config_after = rig.board.get(cp0::config) - c.k0 + 3;
        rig.run_to("boot_main");
        EXPECT_EQ(rig.board.events, cp0_set_up(c.status_after, config_after));
    }
}

TEST(startup, copies_whole_words_walks_whole_lines_and_clears_the_state_block) {
    // The image's end falls on each byte of a cache line in turn.
    for (size_t stream_size = 100; stream_size < 132; ++stream_size) {
        SCOPED_TRACE(stream_size);
        rig rig(noise(stream_size));
        rig.board.write(load_address + static_cast<uint32_t>(rig.image.contents.size()),
                        {1, 2, 3, 4, 5, 6, 7});
        rig.run_to("boot_main");

        EXPECT_TRUE(rig.board.read(link_address, rig.loaded.size) ==
                    rig.board.read(load_address, rig.loaded.size));
        EXPECT_EQ(rig.state(), state_words{});
        EXPECT_EQ(rig.board.get(gpr::sp), rig.stack.end());
        EXPECT_EQ(rig.board.get(gpr::sp) % 8, 0);

        event_list expected = cache_walk(link_address, rig.state_block.start & ~31u);
        expected.push_back({event_kind::sync});
        EXPECT_EQ(events_after_set_up(rig), expected);
    }
}

TEST(startup, clears_the_state_block_when_there_is_nothing_to_copy) {
    rig rig(noise(20), link_address);
    ASSERT_NE(rig.state(), state_words{});
    rig.run_to("boot_main");
    EXPECT_EQ(rig.state(), state_words{});
}

} // namespace
