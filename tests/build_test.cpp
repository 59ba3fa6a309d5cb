// The make goals, run as a user runs them.

#include "emulator/boot_loader.h"
#include "image/boot_file.h"
#include "tests/rig.h"
#include "tests/streams.h"

#include <gmock/gmock.h>

namespace fs = std::filesystem;
using testing::ContainsRegex;
using testing::HasSubstr;

namespace {

// lui v0, 0x9000; lw v0, 0(v0)
const bytes load_from_nowhere = {0x3C, 0x02, 0x90, 0x00, 0x8C, 0x42, 0x00, 0x00};

// lui v0, 0x8000; 1: cache 0x15, 0(v0); b 1b; nop
const bytes endless_cache_walk = {0x3C, 0x02, 0x80, 0x00, 0xBC, 0x55, 0x00, 0x00,
                                  0x10, 0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x00};

// Each test has a scratch directory of its own and sends the image there through IMAGE, so the
// tests do not overwrite each other's output.
class build : public testing::Test {
protected:
    // The members are initialised before this body runs, although they are declared below it.
    build() { fs::create_directory(output.parent_path()); }

    // The settings of the make that runs the tests must not reach this one.
    program_result make(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {"env",
                                            "-u",
                                            "MAKEFLAGS",
                                            "-u",
                                            "MAKELEVEL",
                                            "-u",
                                            "KERNEL",
                                            "-u",
                                            "RAM_MIB",
                                            "make",
                                            "IMAGE=" + output.string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run_program(command);
    }

    std::string kernel_file(const std::string& name, const bytes& contents) {
        write_file(scratch / name, contents);
        return scratch / name;
    }

    // Returns a PATH on which a script stands in for the tool. The script can call the real one.
    std::string path_with(const std::string& tool, const std::string& script) {
        const fs::path folder = scratch / ("tools" + std::to_string(++stand_ins));
        // The script first drops its own folder from the front of PATH. Otherwise a call to the
        // real tool by its bare name would start the script again, without end.
        const std::string text = "#!/bin/sh\nPATH=${PATH#*:}\n" + script + "\n";
        fs::create_directory(folder);
        write_file(folder / tool, {text.begin(), text.end()});
        fs::permissions(folder / tool, fs::perms::owner_all);
        return folder.string() + ":" + std::getenv("PATH");
    }

    // Returns the build's summary.
    std::string make_image(const std::string& kernel) {
        const program_result result = make({"image", "KERNEL=" + kernel});
        EXPECT_TRUE(result.succeeded) << result.output;
        return result.output;
    }

    // Arriving shows only that the kernel's address was reached, so the unpacked bytes in RAM are
    // compared as well.
    bool output_boots(const bytes& kernel) {
        emulated_board board(ram_size);
        return boot(board, read_file(output)).end == outcome::arrived &&
               board.read(kernel_address, kernel.size()) == kernel;
    }

    // This must stay above output, whose initialiser uses it.
    const scratch_directory scratch;
    const fs::path output = scratch / "out/boot.elf";
    int stand_ins = 0;
};

TEST_F(build, writes_the_stream_settings_and_sums_up) {
    const std::string summary = make_image(kernel_file("kernel", make_kernel(5000)));
    const bytes file = read_file(output);
    // The properties byte is (2 * 5 + 2) * 9 + 1 = 0x6D. The little-endian dictionary size
    // 0x00800000 follows, and then the kernel's size in eight bytes, 0x1388 = 5000.
    const bytes header = {0x6D, 0, 0, 0x80, 0, 0x88, 0x13, 0, 0, 0, 0, 0, 0};
    // The segment, and with it the loader image, starts at this offset in the file.
    const auto image = file.begin() + 0x1000;
    const auto stream = std::search(image, file.end(), header.begin(), header.end());
    ASSERT_NE(stream, file.end());

    // The ELF32 header takes 0x34 bytes, and the segment's size in the file stands 0x10 bytes into
    // the program header behind it.
    const uint32_t image_size = big_endian_word(&file.at(0x44));
    const auto expect_line = [&](const std::string& label, int64_t figure) {
        EXPECT_THAT(summary, ContainsRegex(label + " +" + std::to_string(figure) + " bytes"));
    };
    expect_line("kernel", 5000);
    // The stream is the last thing in the image, so its length runs from its header to the image's
    // end.
    expect_line("stream", image + image_size - stream);
    expect_line("image", image_size);
    expect_line("room left", largest_kernel - 5000);
    // The terms before the last add up to the physical start of the workspace. The image's size is
    // rounded up to a multiple of 8, so 5001 would count as 5008. The last term is the workspace
    // for lc 1 and lp 2.
    expect_line("RAM needed", 0x01800000 + ((image_size + 7) & ~7u) + 32 + 0x2000 + 31'960);
}

TEST_F(build, follows_the_kernel_named_and_not_its_date_or_path) {
    const bytes first = make_kernel(3000);
    const bytes second = noise(2000);
    const std::string older = kernel_file("older", second);
    // A build that only compared dates would take the image of the first kernel to be newer than
    // this file and leave it in place.
    fs::last_write_time(older, fs::last_write_time(older) - std::chrono::hours(1000));

    make_image(kernel_file("first", first));
    const bytes first_file = read_file(output);
    EXPECT_TRUE(output_boots(first));
    make_image(older);
    EXPECT_TRUE(output_boots(second));

    // These names contain spaces, quotes and the special characters of make and the shell. Each
    // must reach make_image as one unchanged argument.
    for (const char* name : {"a b  c", "it's \"k\"", "$(error x)$(shell false)$HOME",
                             "`exit 1`;exit 1 #", "*%:=\\,\n&|<>"}) {
        // Without this, an image left from the round before could pass the comparison.
        fs::remove(output);
        make_image(kernel_file(name, first));
        EXPECT_TRUE(read_file(output) == first_file) << name;
    }
}

TEST_F(build, refuses_with_one_message_and_keeps_the_last_good_image) {
    const std::string good = kernel_file("good", make_kernel(3000));
    make_image(good);
    const bytes last_good = read_file(output);

    const auto encoder_that = [&](const std::string& ends) {
        return path_with("lzma_alone", "head -c 100 \"$2\" >\"$3\"; " + ends);
    };
    // A limit on the whole build would stop the linker first, so the last tool to run sets it.
    const auto file_size_limit = [&](size_t size) {
        // The script's parent is make_image, which thus gets the limit just before it writes the
        // boot file. The real nm then does its work, so that linking still succeeds.
        return path_with(CROSS "nm", "prlimit --pid $PPID --fsize=" + std::to_string(size) +
                                         " && " CROSS "nm \"$@\"");
    };

    // Each message is a regular expression, since image sizes vary with the loader's code. 4160
    // MiB is 4 GiB and 64 MiB, which would wrap round to an acceptable 64 MiB if the count were
    // shifted unchecked. The last size limit is one byte short of the whole file, so even a
    // failure at the very end must be noticed.
    const struct {
        std::string kernel, ram_mib, message;
        std::string path = std::getenv("PATH");
    } cases[] = {
        {"", "64", "no kernel is named"},
        {scratch / "absent", "64", "absent': No such file"},
        {"/proc/self/mem", "64", "cannot read '/proc/self/mem'"}, // not even by root
        {scratch / "out", "64", "is a folder"},
        {"/dev/zero", "64", "is not a regular file"},
        {kernel_file("empty", {}), "64", "is 0 bytes, but must be 1 to 24772608"},
        {kernel_file("large", bytes(largest_kernel + 1)), "64", "is 24772609 bytes.* 24772608"},
        {kernel_file("noise", noise(largest_kernel)), "64", "overlap.* 25[0-9]{6} .* 24772608"},
        {good, "24", "beyond RAM.* 252[0-9]{5} .* 25165824"},
        {good, "64M", "RAM_MIB is '64M'"},
        {good, "4160", "RAM_MIB is '4160'"},
        {good, "64", "lzma_alone failed:\n", encoder_that("exit 1")},
        {good, "64", "lzma_alone failed:\n", encoder_that("kill -KILL $$")},
        {good, "64", "boot.elf': File too large", file_size_limit(5000)},
        {good, "64", "boot.elf': File too large", file_size_limit(last_good.size() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const program_result result =
            make({"image", "KERNEL=" + c.kernel, "RAM_MIB=" + c.ram_mib, "PATH=" + c.path});
        EXPECT_FALSE(result.succeeded);
        // The expression has to match the whole output: one line from the tool, one from make and
        // nothing else.
        EXPECT_THAT(result.output,
                    testing::MatchesRegex("error: [^\n]*" + c.message + "[^\n]*\nmake: [^\n]*\n"));
        EXPECT_TRUE(read_file(output) == last_good);
        // The one entry is the image, so no partial file has been left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(output.parent_path()), {}), 1);
    }
}

// A kernel of this size ends exactly where the loader's running copy begins, so a single byte
// written too far would damage the copy.
TEST_F(build, carries_the_largest_kernel_to_the_loaders_doorstep) {
    const bytes kernel = make_kernel(largest_kernel);
    make_image(kernel_file("largest", kernel));
    const bytes file = read_file(output);
    const uint32_t image_size = big_endian_word(&file.at(0x44));

    emulated_board board(ram_size);
    ASSERT_EQ(boot(board, file).end, outcome::arrived);
    EXPECT_EQ(board.uart.sent, success_transcript);
    EXPECT_TRUE(board.read(kernel_address, largest_kernel) == kernel);
    // The upper bound is a valid index because the symbol and string tables follow the image in
    // the file.
    EXPECT_TRUE(board.read(link_address, image_size) ==
                bytes(&file.at(0x1000), &file.at(0x1000 + image_size)));
    // The last cache operation must hit the line just below the copy and go no further.
    EXPECT_EQ(board.events.back(), (system_event{event_kind::cache, 0x10, link_address - 32}));
}

TEST_F(build, run_shows_the_sample_kernel_its_arguments) {
    const program_result result = make({"run"});
    EXPECT_TRUE(result.succeeded);
    // The kernel's line must follow the loader's transcript directly, with nothing printed between
    // them.
    EXPECT_THAT(result.output,
                HasSubstr(success_transcript +
                          "Sample kernel: a0=00000002 a1=80001000 a2=80002000 a3=ffffffff\n\r"));
}

TEST_F(build, run_replaces_the_file_to_flash_only_for_a_named_kernel) {
    const bytes kernel = make_kernel(3000);
    ASSERT_TRUE(make({"run", "KERNEL=" + kernel_file("kernel", kernel)}).succeeded);

    // Without a named kernel the sample goes to a file of its own, so the image made before must
    // still boot the named one.
    EXPECT_THAT(make({"run"}).output, HasSubstr("in build/sample_boot.elf"));
    EXPECT_TRUE(output_boots(kernel));

    // KERNEL set to nothing is a mistake to report, and not a request for the sample kernel.
    const program_result empty = make({"run", "KERNEL="});
    EXPECT_FALSE(empty.succeeded);
    EXPECT_THAT(empty.output, HasSubstr("no kernel is named"));
    EXPECT_TRUE(output_boots(kernel));
}

TEST_F(build, run_ends_well_whatever_the_kernel_does_once_entered) {
    // The first kernel branches back to the nop before it and not to itself, so the board does not
    // call it halted and runs it up to the instruction limit.
    const struct {
        const char* name;
        bytes code;
    } cases[] = {
        {"loops", {0, 0, 0, 0, 0x10, 0, 0xFF, 0xFE, 0, 0, 0, 0}},
        {"waits for an interrupt", {0x42, 0, 0, 0x20}},
        {"faults", load_from_nowhere},
    };
    for (const auto& c : cases) {
        const program_result result = make({"run", "KERNEL=" + kernel_file(c.name, c.code)});
        // Success depends only on the kernel being entered. How its own run ends is reported but
        // does not change the exit status.
        EXPECT_TRUE(result.succeeded) << result.output;
        EXPECT_THAT(result.output, HasSubstr("the kernel was entered")) << c.name;
    }
}

TEST_F(build, run_fails_with_the_reason_when_the_kernel_is_not_entered) {
    // The first image is a real loader with a one-byte stream, which it gives up on. The second
    // faults at its second instruction, the load, 4 bytes past the load address. The third never
    // branches to itself, so it ends only when the board reaches one of its limits.
    const struct {
        bytes image;
        const char* reason;
    } cases[] = {
        {link_loader({0xFF}).contents, "halted at 0x8180"},
        {load_from_nowhere, "fault at 0x80060004"},
        {endless_cache_walk, "no end after"},
    };
    for (const auto& c : cases) {
        // The images are wrapped here and run directly, since make would build a working loader
        // over them.
        write_file(output, wrap_boot_file(c.image));
        const program_result result = run_program({"build/run_image", output, "64"});
        EXPECT_FALSE(result.succeeded);
        EXPECT_THAT(result.output, HasSubstr(c.reason));
    }
}

TEST_F(build, names_the_missing_packages_where_there_is_no_apt) {
    // That folder is still empty, so no command can be found on this PATH.
    const program_result result = run_program(
        {"env", "PATH=" + (scratch / "out").string(), "scripts/install-packages", "run"});
    EXPECT_FALSE(result.succeeded);
    EXPECT_THAT(result.output, ContainsRegex("no apt.* g\\+\\+-mips-linux-gnu .*lzma-alone"));
}

TEST(emulated_board, counts_delay_slots_and_gives_up_at_the_limit) {
    emulated_board board(1 << 20);
    // Ten rounds of a loop whose delay slot counts them, and then a loop with no end.
    const uint32_t code[] = {0x24020009, 0x1440FFFF, 0x2442FFFF, 0, 0x1000FFFE, 0};
    for (uint32_t i = 0; i < std::size(code); ++i)
        board.write_word(load_address + 4 * i, code[i]);
    // v0 starts at 9, and the branch to itself is taken for 9 down to 1 and falls through at 0.
    // That makes ten rounds of two instructions and one before them, 21 in all. Such a branch must
    // not pass for a halt while its delay slot changes v0.
    EXPECT_EQ(board.run(load_address, load_address + 12, 1000).instructions, 21);
    // The goal lies outside this board's 1 MiB of RAM and is never reached. The run ends up in the
    // second loop, whose branch goes back to the nop before it.
    EXPECT_THAT(board.run(load_address, link_address, 1000).describe(),
                HasSubstr("no end after 1000 instructions"));
}

} // namespace
