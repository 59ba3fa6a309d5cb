/*
 * Loads a one-segment ELF file into the emulated RAM, gives the processor its awkward starting
 * state and runs it up to the kernel's address. The order in boot matters only in that both steps
 * come before the run, which starts at the entry point that loading returned.
 */
#include "emulator/boot_loader.h"

#include "board/board.h"

#include <cstring>
#include <elf.h>
#include <endian.h>
#include <stdexcept>

namespace {

// Twice what the largest kernel would take if it were pure noise, the slowest kind to unpack.
constexpr uint64_t longest_boot = uint64_t{400} * LARGEST_KERNEL;

bytes slice(const bytes& file, size_t offset, size_t size) {
    if (offset + size > file.size())
        throw std::runtime_error("the boot file is cut short");
    return {file.data() + offset, file.data() + offset + size};
}

// Copied out, since the offset may not be aligned for the record. The fields stay big-endian, and
// the caller converts each one it uses.
template <typename Record> Record record_at(const bytes& file, size_t offset) {
    Record record;
    std::memcpy(&record, slice(file, offset, sizeof record).data(), sizeof record);
    return record;
}

} // namespace

uint32_t load_boot_file(emulated_board& board, const bytes& file, std::optional<uint32_t> address) {
    const auto header = record_at<Elf32_Ehdr>(file, 0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || be16toh(header.e_machine) != EM_MIPS ||
        be16toh(header.e_phnum) != 1)
        throw std::runtime_error("the boot file is no big-endian MIPS executable of one segment");

    const auto segment = record_at<Elf32_Phdr>(file, be32toh(header.e_phoff));
    const uint32_t base = address.value_or(be32toh(segment.p_paddr));
    // Only the p_filesz bytes are written; RAM behind them keeps its old contents.
    board.write(base, slice(file, be32toh(segment.p_offset), be32toh(segment.p_filesz)));
    // The entry keeps its distance from the segment's start: one 0x10 past p_vaddr comes back as
    // base + 0x10, wherever the segment was loaded.
    return base + (be32toh(header.e_entry) - be32toh(segment.p_vaddr));
}

void prepare_processor(emulated_board& board) {
    board.set(cp0::watch_lo, 0x12345678);
    board.set(cp0::watch_hi, 0x00000FF8);
    board.set(cp0::cause, 0x00800000);  // IV
    board.set(cp0::config, 2);          // K0: uncached
    board.set(cp0::status, 0x0040A417); // BEV, some of IM, user mode under ERL and EXL, IE

    // Starts at 1 because register 0 is hardwired to zero. The low bits name the register, so sp,
    // number 29, gets 0xB007001D.
    for (uint32_t number = 1; number < 32; ++number)
        board.set(static_cast<gpr>(number), 0xB0070000 + number);
    board.set(gpr::a0, 0x00000002);
    board.set(gpr::a1, 0x80001000);
    board.set(gpr::a2, 0x80002000);
    board.set(gpr::a3, 0xFFFFFFFF);
}

run_result boot(emulated_board& board, const bytes& file) {
    const uint32_t entry = load_boot_file(board, file);
    prepare_processor(board);
    return board.run(entry, KERNEL_ADDRESS, longest_boot);
}
