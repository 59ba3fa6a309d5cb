// Where startup hands over to C++. This file orders the steps and owns what the user sees of them.

#include "board/layout.h"
#include "board/processor.h"
#include "boot/stream_header.h"
#include "boot/unpack.h"
#include "console/print.h"

namespace {

LOADER_STRING(boot) banner[] = "\n\nVelquin kernel loader for AR7XXX/AR9XXX\n";
LOADER_STRING(boot) authorship_notice[] = "Written by the Velquin kernel loader maintainers\n";
LOADER_STRING(boot) bad_properties[] = "Incorrect LZMA stream properties!\n";
LOADER_STRING(boot) halt_line[] = "\nSystem halted!\n";
LOADER_STRING(boot) unpacking[] = "Decompressing kernel... ";
LOADER_STRING(boot) unpacked[] = "done!\n";
LOADER_STRING(boot) unpacking_failed[] = "failed, ";
LOADER_STRING(boot) data_error[] = "data error!\n";
LOADER_STRING(boot) hand_off[] = "Starting kernel at %08x...\n\n";

using kernel_entry = void (*)(uint32_t, uint32_t, uint32_t, uint32_t);

[[noreturn]] void boot_halt(const char* message) {
    boot_printf(message);
    boot_printf(halt_line);
    spin_forever();
}

// Both ends are included, since a kernel's last line may hold code. The size is at least 1.
void make_kernel_coherent(uint32_t address, uint32_t size) {
    constexpr uint32_t line_mask = ~uint32_t{CACHE_LINE - 1};
    const uint32_t last = (address + size - 1) & line_mask;
    for (uint32_t line = address & line_mask; line <= last; line += CACHE_LINE)
        make_line_coherent(line);
}

} // namespace

// Entered from startup by a jump, and never returns. Yet it must not be [[noreturn]]: the compiler
// would then stop preserving the boot loader's registers, which the kernel is to receive.
extern "C" void boot_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    boot_printf(banner);
    boot_printf(authorship_notice);

    state.kernel_base_addr = KERNEL_ADDRESS;
    if (read_stream_header() != header_result::ok)
        boot_halt(bad_properties);

    boot_printf(unpacking);
    if (unpack_kernel() != unpack_result::ok) {
        boot_printf(unpacking_failed);
        boot_halt(data_error);
    }
    boot_printf(unpacked);

    const uint32_t kernel = state.kernel_base_addr;
    make_kernel_coherent(kernel, state.unpacked_size);
    boot_printf(hand_off, kernel);

    // Keep this call last. As a tail call it restores s0 to s7, fp, ra and sp and jumps through t9.
    reinterpret_cast<kernel_entry>(kernel)(a0, a1, a2, a3);
}
