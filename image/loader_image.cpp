/*
 * Checks and compresses a kernel, links the loader around the resulting stream, and checks that
 * the result fits the board's memory. The compressor and the cross tools work on files, so each
 * step that runs them has its own scratch directory and hands back bytes. The linked ELF file
 * supplies the symbol addresses by which ram_needed and check_fit measure the layout.
 */
#include "image/loader_image.h"

#include "board/board.h"

#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;
using std::to_string;

namespace {

// Two literal position bits suit code whose instructions are all four bytes long.
constexpr uint32_t stream_lc = 1;
constexpr uint32_t stream_lp = 2;
// With lc and lp above, this gives a workspace of 4 * (1846 + (768 << 3)) = 31,960 bytes. A change
// to lc or lp changes that size, while pb does not enter into it.
constexpr uint32_t stream_pb = 2;
// That is 8 MiB.
constexpr uint32_t dictionary_size_log2 = 23;

// The decoder's 32-bit probabilities: a fixed set, and a table for each literal context.
constexpr uint32_t workspace_size = 4 * (1846 + (768 << (stream_lc + stream_lp)));

// Keys are names without their parameter lists: a demangled boot_main(...) is stored as boot_main.
// A name without a parenthesis is kept whole, and overloads would share one entry.
std::map<std::string, uint32_t> read_symbols(const fs::path& linked) {
    std::map<std::string, uint32_t> symbols;
    // Told the format, nm does not load its slow plug-ins to guess it.
    std::istringstream lines(
        run_tool({CROSS "nm", "--target=elf32-big", "--demangle", "--defined-only", linked}));
    uint64_t address = 0; // nm may extend the sign
    char type = 0;
    std::string name;
    // getline takes the rest of the line because a demangled name may contain spaces.
    while (lines >> std::hex >> address >> type >> std::ws && std::getline(lines, name))
        symbols[name.substr(0, name.find('('))] = static_cast<uint32_t>(address);
    return symbols;
}

} // namespace

bytes read_kernel(const fs::path& path) {
    if (path.empty())
        throw std::runtime_error("no kernel is named: add KERNEL=path/to/kernel.bin");

    const std::string subject = "the kernel '" + path.string() + "'";
    const auto refuse_size = [&](uintmax_t size) {
        throw std::runtime_error(subject + " is " + to_string(size) + " bytes, but must be 1 to " +
                                 to_string(LARGEST_KERNEL) + " (" + hex(LARGEST_KERNEL) + ")");
    };

    // The kind of file is settled before anything is opened, as reading a device such as /dev/zero
    // would never end.
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error)
        throw std::runtime_error("cannot read " + subject + ": " + error.message());
    if (fs::is_directory(status))
        throw std::runtime_error(subject + " is a folder, not a file");
    if (!fs::is_regular_file(status))
        throw std::runtime_error(subject + " is not a regular file");
    // Checked before reading, so that an oversized file is not loaded into memory first.
    if (fs::file_size(path) > LARGEST_KERNEL)
        refuse_size(fs::file_size(path));

    bytes kernel = read_file(path);
    // Emptiness is judged by what was read, because files under /proc can state a size of 0 and
    // still have contents or fail on reading.
    if (kernel.empty())
        refuse_size(0);
    return kernel;
}

bytes compress_kernel(const bytes& kernel) {
    const scratch_directory scratch;
    write_file(scratch / "kernel", kernel);
    run_tool({"lzma_alone", "e", scratch / "kernel", scratch / "stream",
              "-lc" + to_string(stream_lc), "-lp" + to_string(stream_lp),
              "-pb" + to_string(stream_pb), "-d" + to_string(dictionary_size_log2)});
    return read_file(scratch / "stream");
}

loader_image link_loader(const bytes& stream) {
    const scratch_directory scratch;
    const fs::path stream_file = scratch / "stream.lzma"; // The link map knows it by this name.
    const fs::path linked = scratch / "loader.elf";
    const fs::path raw = scratch / "loader.bin";

    write_file(stream_file, stream);
    // --format=binary applies to the inputs after it, so it must stand between the archive and the
    // stream.
    run_tool({CROSS "ld", "--fatal-warnings", "--gc-sections", "-T", LINK_MAP, "-o", linked,
              LOADER_ARCHIVE, "--format=binary", stream_file});
    // The raw image has no symbol table, so the addresses are read from the linked file instead.
    run_tool({CROSS "objcopy", "-O", "binary", linked, raw});
    return {read_file(raw), read_symbols(linked)};
}

// The mask turns the virtual end of the workspace into a physical address, which equals the RAM
// size needed because RAM starts at 0.
uint32_t ram_needed(const loader_image& image) {
    return (image.address_of("workspace_start") + workspace_size) & PHYSICAL_ADDRESS_MASK;
}

void check_fit(const loader_image& image, uint32_t ram_size) {
    constexpr uint32_t room = LINK_ADDRESS - LOAD_ADDRESS;
    // The part from the link address up to state is what must fit below the link address. A kernel
    // within LARGEST_KERNEL can still fail here if it hardly compresses, since code and strings
    // come on top of its stream.
    const uint32_t copy_length = image.address_of("state") - LINK_ADDRESS;
    if (copy_length > room)
        throw std::runtime_error("the image would overlap its own copy: it is " +
                                 to_string(image.contents.size()) + " bytes, but only " +
                                 to_string(room) + " fit between " + hex(LOAD_ADDRESS) + " and " +
                                 hex(LINK_ADDRESS));

    if (ram_needed(image) > ram_size)
        throw std::runtime_error("the workspace would end beyond RAM: the boot needs " +
                                 to_string(ram_needed(image)) + " bytes, but RAM_MIB gives " +
                                 to_string(ram_size));
}
