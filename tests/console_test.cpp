/*
 * Calls console_emit, format_number and boot_printf on the emulated board and compares the UART
 * record, or a buffer's bytes, with exact text. Inputs lie one behind the other in memory lent to
 * the loader, and a read past the last of them leaves that memory, which fails the test when the
 * rig is destroyed. A test's first call boots as far as boot_main; later calls reuse the board and
 * empty the UART record, so results must be checked in between.
 */
#include "tests/rig.h"
#include "tests/streams.h"

#include <gtest/gtest.h>
#include <variant>

using namespace std::string_literals;
using std::string;

namespace {

constexpr uint32_t word(int64_t value) {
    return static_cast<uint32_t>(value);
}

class console : public testing::Test {
protected:
    console() { loader.lent = {0x80400000, 0}; }

    // Lends the loader the text and a NUL behind it. Nothing further on may be touched.
    uint32_t place(const string& text) {
        // Texts are packed without alignment: "ab" at 0x80400000 takes three bytes with its NUL,
        // so the next one starts at 0x80400003.
        const uint32_t address = loader.lent.end();
        loader.board.write(address, bytes(text.c_str(), text.c_str() + text.size() + 1));
        loader.lent.size += static_cast<uint32_t>(text.size() + 1);
        return address;
    }

    using argument = std::variant<int64_t, string>;

    outcome print(const string& format, const std::vector<argument>& arguments) {
        std::vector<uint32_t> words;
        for (const argument& value : arguments) {
            const string* const text = std::get_if<string>(&value);
            words.push_back(text ? place(*text) : word(std::get<int64_t>(value)));
        }
        // The format is placed last, so its NUL is the last lent byte and a parser that runs on
        // behind it leaves the lent region at once.
        words.insert(words.begin(), place(format));
        return loader.call("boot_printf", words);
    }

    struct print_case {
        string format;
        std::vector<argument> arguments;
        string sent;
    };

    void expect_prints(const std::vector<print_case>& cases, outcome end = outcome::arrived) {
        for (const print_case& c : cases) {
            EXPECT_EQ(print(c.format, c.arguments), end) << c.format;
            EXPECT_EQ(loader.board.uart.sent, c.sent) << c.format;
        }
    }

    rig loader{noise(20)};
};

TEST_F(console, uart_waits_before_and_after_each_whole_word_store) {
    loader.board.uart.delay = 3;
    const uint32_t text = place("\xFF\n");
    ASSERT_EQ(loader.call("console_emit", {0, text, 2}), outcome::arrived);

    string trace;
    // Reads become dots and stores their values, so one string fixes the order of both. The byte
    // 0xFF must arrive sign-extended to a word.
    for (const memory_access& access : loader.uart_accesses)
        trace += access.is_write ? hex(access.value) : ".";
    // Three busy readings and a ready one; behind a store, one more for the next character.
    EXPECT_EQ(trace, "....0xFFFFFFFF.....0x0000000A.....0x0000000D....");
}

TEST_F(console, emit_adds_cr_after_lf_and_changes_nothing_else) {
    const struct {
        string buffer, sent;
    } cases[] = {
        {"a", "a"},       {"\n", "\n\r"},     {"\n\n", "\n\r\n\r"}, {"\r\n", "\r\n\r"},
        {"\x8A", "\x8A"}, {"A\0B"s, "A\0B"s}, {"\0\0"s, "\0\0"s},
    };
    for (const auto& c : cases) {
        const uint32_t length = word(std::ssize(c.buffer));
        ASSERT_EQ(loader.call("console_emit", {0xDEAD, place(c.buffer), length}), outcome::arrived);
        EXPECT_EQ(loader.board.uart.sent, c.sent);
    }
}

TEST_F(console, emit_leaves_the_uart_alone_when_there_is_nothing_to_send) {
    // A lone NUL is dropped, although two in a row are sent in the test above. Lengths count as
    // signed: if -1 were taken for a huge length, the null buffer would be read and reported as
    // stray.
    const std::vector<uint32_t> cases[] = {
        {0, place(""), 1}, {0, 0, 0}, {0, 0, word(-1)}, {0, 0, word(INT32_MIN)}};
    for (const auto& arguments : cases) {
        EXPECT_EQ(loader.call("console_emit", arguments), outcome::arrived);
        EXPECT_TRUE(loader.uart_accesses.empty());
    }
}

TEST_F(console, format_number_writes_its_field_and_not_a_byte_more) {
    // The width includes the minus sign. Zeros go behind the sign and other padding in front of
    // it: 42 at width 5 gives -0042 but **-42. Of the pad 0x1230 only the low byte, '0', counts,
    // whereas a flag of 0x100 is true although its low byte is zero.
    const struct {
        std::vector<uint32_t> arguments; // value, base, negative, width, left, pad, upper
        string field;
    } cases[] = {
        {{0, 2, 0, 0, 0, ' ', 0}, "0"},
        {{42, 10, 1, 5, 0, ' ', 0}, "  -42"},
        {{42, 10, 1, 5, 0, '0', 0}, "-0042"},
        {{42, 10, 0, 5, 0, '0', 0}, "00042"},
        {{42, 10, 0, 5, 1, '0', 0}, "42   "},
        {{42, 10, 1, 5, 1, '0', 0}, "-42  "},
        {{42, 10, 1, 4, 0, '0', 0}, "-042"},
        {{42, 10, 1, 3, 0, '0', 0}, "-42"},
        {{42, 10, 1, word(INT32_MIN), 0, '0', 0}, "-42"},
        {{12345, 10, 0, 1, 0, ' ', 0}, "12345"},
        {{0x80000000, 10, 1, 12, 0, '0', 0}, "-02147483648"},
        {{0xFFFFFFFF, 2, 1, 0, 0, ' ', 0}, "-" + string(32, '1')},
        {{0xFFFFFFFF, 8, 0, 0, 0, ' ', 0}, "37777777777"},
        {{0x9ABEEF, 16, 0, 8, 0, '0', 0}, "009abeef"},
        {{42, 10, 1, 5, 0, '*', 0}, "**-42"},
        {{42, 10, 1, 5, 0, 0x1230, 0}, "-0042"},
        {{0xABC, 16, 0x100, 5, 0x100, '0', 0x100}, "-ABC "},
    };
    for (auto c : cases) {
        const uint32_t buffer = 0x80400000;
        // Exactly the field's length is lent, so a terminating NUL or one blank too many would be
        // a stray write.
        loader.lent = {buffer, word(std::ssize(c.field))};
        c.arguments.insert(c.arguments.begin(), buffer);
        ASSERT_EQ(loader.call("format_number", c.arguments), outcome::arrived);
        const bytes field = loader.board.read(buffer, loader.board.get(gpr::v0));
        EXPECT_EQ(string(field.begin(), field.end()), c.field);
    }
}

TEST_F(console, printf_converts_numbers) {
    expect_prints({
        {"%b %o %O %x %X", {5, 8, 9, 0xBEEF, 0xBEEF}, "101 10 11 beef BEEF"},
        {"%d %D %u %U %x", {-1, -2, -1, -2, -1}, "-1 -2 4294967295 4294967294 ffffffff"},
        {"%d %d %d", {INT32_MIN, INT32_MAX, 0}, "-2147483648 2147483647 0"},
        {"%5d|%05d|%-05d|%005d|%d", {-42, -42, 42, 42, 1}, "  -42|-0042|42   |00042|1"},
        {"%lx %l-5d|", {255, 1}, "ff 1    |"},
        {"%5.d|%.d|%.19d", {7, 8, 9}, "    7|8|9"},
    });
}

TEST_F(console, printf_pads_characters_and_strings_with_blanks) {
    // Plain %c swallows a NUL, just as console_emit drops a lone one, but padding makes the field
    // longer and the NUL is sent.
    expect_prints({
        {"%c%3c%03c%-3c|%0c%-c%1c", {0x141, 'B', 'C', 'D', 'E', 'F', 'G'}, "A  B  CD  |EFG"},
        {"[%c][%2c][%-2c]", {0, 0, 0}, "[][ \0][\0 ]"s},
        {"[%s][%3s][%03s][%-3s]", {"", "ab", "cd", "ef"}, "[][ ab][ cd][ef ]"},
        {"%1s %5.3s %s", {"abc", "abcdef", "%d\n"}, "abc abcdef %d\n\r"},
    });
}

TEST_F(console, printf_prints_what_it_does_not_know_and_takes_no_argument_for_it) {
    // An l is accepted only directly behind the percent sign, so %08lx prints lx. The closing %d
    // must still receive the 7, which shows that no argument was used up.
    expect_prints({
        {"%% %5% %q %B %C %S %L %\xE9 %\n%d", {7}, "% % q B C S L \xE9 \n\r7"},
        {"%08lx %lld %-l5d %d", {7}, "lx ld l5d 7"},
        {"%0-5d %--5d %5..d %d", {7}, "-5d -5d .d 7"},
        {"%+d % d %#x %*d %d", {7}, "+d  d #x *d 7"},
    });
}

TEST_F(console, printf_ends_quietly_inside_a_conversion) {
    for (const string tail : {"", "%", "%l", "%0", "%-08", "%.", "%999.9"})
        expect_prints({{tail, {}, ""}, {"x" + tail, {}, "x"}});
}

TEST_F(console, printf_lets_a_width_wrap) {
    // Widths are kept modulo 2^32 and read as signed: 4294967299 becomes 3, while 4294967295
    // becomes -1 and pads nothing.
    expect_prints({
        {"%4294967299d", {7}, "  7"},
        {"%4294967295d|%2147483648s|%2147483648c|%-4294967295c", {7, "ab", 'c', 'd'}, "7|ab|c|d"},
    });
}

TEST_F(console, printf_takes_256_characters_and_stops_for_ever_at_257) {
    const string longest(256, 'x');
    const string blanks(255, ' ');
    // The limit holds for each run of plain text and each field separately, so the first case may
    // send 768 characters.
    expect_prints({
        {longest + "%s" + longest, {longest}, longest + longest + longest},
        {"%256d%256c%-256s", {1, 'c', "s"}, blanks + "1" + blanks + "cs" + blanks},
        {"%257q", {}, "q"},
    });

    const string fatal = "fatal error in lp_Print!";
    // Pieces before the oversized one have been sent by then. The halted board serves the next
    // case because call() sets a new stack pointer and program counter.
    expect_prints(
        {
            {longest + "x", {}, fatal},
            {"%d" + longest + "x%d", {3, 4}, "3" + fatal},
            {"a%257d", {1}, "a" + fatal},
            {"%257c", {'c'}, fatal},
            {"%-257s", {"s"}, fatal},
            {"%s", {longest + "x"}, fatal},
        },
        outcome::halted);
}

} // namespace
