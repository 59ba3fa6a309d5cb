/*
 * Boots loader images on the emulated board and stops at named functions to compare the UART's
 * output, the registers and the recorded events. Each test builds a stream, puts a rig around it
 * and drives it with run_to and finish. Where events matter, the test clears the list at a chosen
 * stop, so that only later ones are compared.
 */
#include "tests/rig.h"
#include "tests/streams.h"

#include <gmock/gmock.h>

using testing::EndsWith;

namespace {

// Besides a good stream there are two bad ones. Byte 0 packs lc, lp and pb as (pb * 5 + lp) * 9 +
// lc, which is at most 224, so 225 is the first value that is refused. The other stream breaks off
// after 100 bytes.
TEST(boot, prints_one_of_three_transcripts_however_slow_the_uart) {
    const bytes stream = compress_kernel(make_kernel(1000));
    const struct {
        bytes stream;
        outcome end;
        std::string transcript;
    } cases[] = {
        {stream, outcome::arrived, success_transcript},
        {with_bytes(stream, 0, {225}), outcome::halted, bad_properties_transcript},
        {first_bytes(stream, 100), outcome::halted, data_error_transcript},
    };
    for (const auto& c : cases) {
        // With a delay of 7 a character stored without polling is lost and the transcript differs;
        // with 0 the UART is ready at once.
        for (const unsigned delay : {0u, 7u}) {
            rig rig(c.stream);
            rig.board.uart.delay = delay;
            rig.run_to("boot_main");
            rig.board.events.clear();
            EXPECT_EQ(rig.finish(), c.end);
            EXPECT_EQ(rig.board.uart.sent, c.transcript);
            // A loader that halts must not have begun the cache walk, and one that arrives must
            // have done it.
            EXPECT_EQ(rig.board.events.empty(), c.end == outcome::halted);
        }
    }
}

TEST(boot, prints_each_message_at_its_step) {
    rig rig(compress_kernel(make_kernel(1000)));
    rig.run_to("read_stream_header");
    EXPECT_THAT(rig.board.uart.sent, EndsWith("maintainers\n\r"));
    rig.run_to("unpack_kernel");
    EXPECT_THAT(rig.board.uart.sent, EndsWith("Decompressing kernel... "));

    rig.board.events.clear();
    // This stops short of the call that prints the next message, so the cache must still be
    // untouched. The second stop comes after that message and the whole walk.
    rig.run_to("boot_printf");
    EXPECT_TRUE(rig.board.events.empty());
    rig.run_to("boot_printf");
    EXPECT_THAT(rig.board.uart.sent, EndsWith("done!\n\r"));
    EXPECT_EQ(rig.board.events, cache_walk(kernel_address, kernel_address + 1000));
}

// The offset in the image to which startup's one bal returns.
uint32_t return_offset_of_bal(const loader_image& image) {
    // A bal has 0x0411 in its upper half whatever its target, and returns behind its delay slot,
    // hence the 8. Without a bal in the image, at throws instead of reading past the end.
    uint32_t offset = 0;
    while (big_endian_word(&image.contents.at(offset)) >> 16 != 0x0411)
        offset += 4;
    return offset + 8;
}

TEST(boot, hands_over_the_same_machine_wherever_the_image_was_loaded) {
    const bytes kernel = make_kernel(50'001);
    const bytes stream = compress_kernel(kernel);
    // The cases are the usual place, the link address itself, an address above it that is only
    // word-aligned, and one in uncached kseg1.
    for (const uint32_t address : {load_address, link_address, 0x82400004, 0xA0400000}) {
        SCOPED_TRACE(hex(address));
        rig rig(stream, address);
        const register_file before = rig.registers();
        const uint32_t config_before = rig.board.get(cp0::config);
        ASSERT_EQ(rig.finish(), outcome::arrived);
        EXPECT_TRUE(rig.holds_kernel(kernel));

        // a0 to a3, s0 to s7, k0, k1, gp and fp
        constexpr size_t handed_on[] = {4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 30};
        for (const size_t kept : handed_on)
            EXPECT_EQ(rig.registers()[kept], before[kept]) << "register " << kept;
        EXPECT_EQ(rig.board.get(gpr::ra), address + return_offset_of_bal(rig.image));
        EXPECT_EQ(rig.board.get(gpr::sp), rig.stack.end());
        EXPECT_EQ(rig.board.get(gpr::t9), kernel_address);

        EXPECT_EQ(rig.board.get(cp0::status), 0x1040A400);
        // The low three bits of Config set how kseg0 is cached, and 3 makes it cacheable. The
        // other bits must survive.
        EXPECT_EQ(rig.board.get(cp0::config), (config_before & ~7u) | 3);
        for (const cp0 zeroed : {cp0::watch_lo, cp0::cause, cp0::compare})
            EXPECT_EQ(rig.board.get(zeroed), 0);

        // The 13 bytes are the LZMA-alone header, which the loader has consumed by now: one byte
        // of properties, four of dictionary size and eight of unpacked size. 1, 2 and 2 are lc, lp
        // and pb.
        const state_words expected = {
            rig.payload.size - 13, rig.payload.start + 13, 1, 2, 2, rig.workspace.start, 50'001,
            kernel_address};
        EXPECT_EQ(rig.state(), expected);
    }
}

TEST(boot, walks_every_line_of_the_kernel_and_nothing_else) {
    const struct {
        uint32_t offset, size, lines;
    } cases[] = {{0, 1, 1}, {0, 32, 1}, {0, 33, 2}, {0, 4096, 128}, {16, 16, 1}, {16, 32, 2}};
    // The lines are 32 bytes long. 33 bytes from a line's start touch two lines, and so do 32
    // bytes from offset 16, while 16 bytes from there end with the first line.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes at offset " << c.offset);
        rig rig(compress_kernel(make_kernel(c.size)));
        rig.run_to("boot_main");
        rig.board.events.clear();

        // The address is read back from the state block, so changing it there moves the kernel.
        rig.run_to("unpack_kernel");
        rig.kernel.start += c.offset;
        rig.board.write_word(rig.state_block.start + 4 * kernel_base_addr, rig.kernel.start);

        ASSERT_EQ(rig.finish(), outcome::arrived);
        // The walk must start at the beginning of the line, even where the kernel starts 16 bytes
        // into it.
        EXPECT_EQ(rig.board.events, cache_walk(kernel_address, kernel_address + 32 * c.lines));
        EXPECT_THAT(rig.board.uart.sent, EndsWith(hex(rig.kernel.start).substr(2) + "...\n\r\n\r"));
    }
}

} // namespace
