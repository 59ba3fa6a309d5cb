/*
 * Checks the boot file and the linked loader from outside, without running the loader. The ELF
 * wrapping is compared with a file built here word by word and then read back through readelf. The
 * linked image is checked for its closing strings and stream, for its instructions by disassembly,
 * for the linker's refusal of static variables, and for its size limits. The toolchain tests pass
 * their files through scratch directories.
 */
#include "image/boot_file.h"
#include "tests/rig.h"
#include "tests/streams.h"

#include <gmock/gmock.h>

using namespace std::string_literals;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

namespace {

void add_words(bytes& file, std::initializer_list<uint32_t> words) {
    // The highest byte goes first, as the target is big-endian: 0x7F454C46 becomes 7F 45 4C 46,
    // the ELF magic.
    for (const uint32_t word : words)
        for (const int shift : {24, 16, 8, 0})
            file.push_back(static_cast<uint8_t>(word >> shift));
}

void add_text(bytes& file, const std::string& text) {
    file.insert(file.end(), text.begin(), text.end());
}

bytes expected_boot_file(const bytes& image) {
    const auto s = static_cast<uint32_t>(image.size());
    // The symbol table starts at the next multiple of four behind the image: for 1001 bytes, 5097
    // is rounded up to 5100. Behind it come 96 bytes of symbols, 81 of symbol names, 33 of section
    // names and two of padding, which puts the section headers at t + 212.
    const uint32_t t = (0x1000 + s + 3) & ~3u;
    const uint32_t at = load_address;
    bytes file;
    add_words(file, {0x7F454C46, 0x01020100, 0, 0, 0x00020008, 1, at, 0x34, t + 212, 0});
    add_words(file, {0x00340020, 0x00010028, 0x00050004});
    add_words(file, {1, 0x1000, at, at, s, s, 5, 0x1000});
    file.resize(0x1000);
    file.insert(file.end(), image.begin(), image.end());
    // Adds the zeros that align the table and, in the same step, the 16 zero bytes of the
    // mandatory null symbol.
    file.resize(t + 16);
    add_words(file, {0, at, 0, 0x03000001});
    add_words(file, {1, at, 0, 0x10000001});
    // The size is a plain number and not an address, hence the absolute section index 0xFFF1 where
    // the other symbols name section 1.
    add_words(file, {9, s, 0, 0x1000FFF1});
    add_words(file, {33, at, 0, 0x10000001});
    add_words(file, {58, at + s, 0, 0x10000001});
    // The s suffix keeps the NULs inside the literal; as a plain C string it would end at the
    // first one and add nothing.
    add_text(file, "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0"s);
    add_text(file, "_binary_loader_bin_end\0"s);
    add_text(file, "\0.symtab\0.strtab\0.shstrtab\0.text\0"s);
    file.resize(t + 212 + 40);
    add_words(file, {27, 1, 6, at, 0x1000, s, 0, 0, 1, 0});
    add_words(file, {1, 2, 0, 0, t, 96, 3, 2, 4, 16});
    add_words(file, {9, 3, 0, 0, t + 96, 81, 0, 0, 1, 0});
    add_words(file, {17, 3, 0, 0, t + 177, 33, 0, 0, 1, 0});
    return file;
}

// What a tool of the cross toolchain prints about the contents.
std::string inspect(const bytes& contents, std::vector<std::string> command) {
    const scratch_directory scratch;
    write_file(scratch / "file", contents);
    // The C locale keeps the tool's messages in English, which the expected patterns rely on.
    command.insert(command.begin(), {"env", "LC_ALL=C"});
    command.push_back(scratch / "file");
    return run_tool(command);
}

TEST(boot_file, is_exact_to_the_byte_for_every_alignment_of_the_image) {
    for (const size_t size : {1000u, 1001u, 1002u, 1003u})
        EXPECT_EQ(wrap_boot_file(noise(size)), expected_boot_file(noise(size))) << size;
}

TEST(boot_file, is_understood_by_readelf) {
    const std::string report =
        inspect(wrap_boot_file(noise(0x4321)), {CROSS "readelf", "--all", "--wide"});
    for (const char* line : {
             "Data: +2's complement, big endian",
             "Type: +EXEC",
             "Machine: +MIPS",
             "Entry point address: +0x80060000",
             "LOAD +0x001000 0x80060000 0x80060000 0x04321 0x04321 R E 0x1000",
             ".text +PROGBITS +80060000 001000 004321 00 +AX",
             "80060000 +0 NOTYPE +GLOBAL DEFAULT +1 startup",
             "00004321 +0 NOTYPE +GLOBAL DEFAULT +ABS _binary_loader_bin_size",
             "80060000 +0 NOTYPE +GLOBAL DEFAULT +1 _binary_loader_bin_start",
             "80064321 +0 NOTYPE +GLOBAL DEFAULT +1 _binary_loader_bin_end",
         })
        EXPECT_THAT(report, ContainsRegex(line));
    EXPECT_THAT(report, Not(ContainsRegex("Warning|Error")));
}

TEST(loader_image, ends_with_its_strings_in_order_and_then_the_stream) {
    bytes tail;
    for (const char* text : {
             "",
             "fatal error in lp_Print!",
             "\n\nVelquin kernel loader for AR7XXX/AR9XXX\n",
             "Written by the Velquin kernel loader maintainers\n",
             "Incorrect LZMA stream properties!\n",
             "\nSystem halted!\n",
             "Decompressing kernel... ",
             "done!\n",
             "failed, ",
             "data error!\n",
             "Starting kernel at %08x...\n\n",
         }) {
        add_text(tail, text);
        // Adds one to four NULs, so a text that already fills whole words still gets a terminator:
        // the empty text takes 4 bytes, and the 24 characters of the fatal error take 28.
        tail.resize(tail.size() / 4 * 4 + 4);
    }
    const bytes stream = noise(21);
    tail.insert(tail.end(), stream.begin(), stream.end());

    const loader_image image = link_loader(stream);
    const uint32_t strings = image.address_of("strings_start") - link_address;
    EXPECT_EQ(strings % 4, 0);
    EXPECT_EQ(bytes(image.contents.begin() + strings, image.contents.end()), tail);
}

// The emulated processor is of release 2 and has a floating-point unit, so a boot would not tell.
TEST(loader_image, holds_only_integer_instructions_of_release_1) {
    const loader_image image = link_loader(noise(20));
    // The strings and the stream are left out, since as data they would disassemble into arbitrary
    // instructions.
    const bytes code =
        first_bytes(image.contents, image.address_of("strings_start") - link_address);
    const std::string listing =
        inspect(code, {CROSS "objdump", "-D", "-b", "binary", "-m", "mips:isa32", "-EB"});
    // Proves that the listing really holds disassembled loader code; an empty one would pass all
    // the bans below.
    ASSERT_THAT(listing, HasSubstr("\tcache\t"));
    for (const char* banned : {"\t\\.word", "\tror", "\\$f", "\t[a-z]+c1", "[\t,(](gp|k0|k1)"})
        EXPECT_FALSE(testing::Matches(ContainsRegex(banned))(listing)) << banned;
}

// Nothing would initialise such a variable, or it would share its bytes with the state block.
TEST(loader_image, does_not_link_with_a_static_variable) {
    const scratch_directory scratch;
    for (const std::string source : {"int variable;", "int variable = 1;"}) {
        write_file(scratch / "extra.cpp", {source.begin(), source.end()});
        run_tool({CROSS "g++", "-mno-abicalls", "-fno-pic", "-G0", "-c", scratch / "extra.cpp",
                  "-o", scratch / "extra.o"});
        // Without --undefined nothing would refer to the variable, and --gc-sections could discard
        // it before the linker script objects. The two sources cover zero-initialised and
        // initialised data, which go to different sections.
        const program_result link =
            run_program({CROSS "ld", "--gc-sections", "--undefined=variable", "-T", LINK_MAP, "-o",
                         scratch / "linked", LOADER_ARCHIVE, scratch / "extra.o"});
        EXPECT_FALSE(link.succeeded) << source;
        EXPECT_THAT(link.output, HasSubstr("variables belong in the state block")) << source;
    }
}

TEST(loader_image, fits_up_to_the_last_byte_of_room_and_of_ram) {
    // Measures everything but the stream, so that a stream of largest_kernel - code_size bytes
    // brings the image to exactly largest_kernel.
    const size_t code_size = link_loader(bytes(4)).contents.size() - 4;
    const loader_image largest = link_loader(bytes(largest_kernel - code_size));
    // Adds up the link address as an offset into RAM, the image, the state block, the stack and
    // the workspace for lc + lp = 3: 4 * (1846 + (768 << 3)) = 31960.
    const uint32_t needed = 0x01800000 + largest_kernel + 32 + 0x2000 + 31'960;
    EXPECT_NO_THROW(check_fit(largest, needed));
    EXPECT_THROW(check_fit(largest, needed - 1), std::runtime_error);
    // One byte more must fail even with all 64 MiB, so the room for the image is a limit apart
    // from RAM.
    EXPECT_THROW(check_fit(link_loader(bytes(largest_kernel - code_size + 1)), ram_size),
                 std::runtime_error);
}

} // namespace
