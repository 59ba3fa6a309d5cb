// The program behind `make bench`: three counts from one boot of the given kernel. It fails if one
// of them is over its budget.

#include "board/board.h"
#include "emulator/boot_loader.h"
#include "emulator/budget.h"
#include "image/boot_file.h"
#include "image/loader_image.h"

#include <cstdio>
#include <stdexcept>

namespace {

// Prints a figure beside its budget, and tells whether it keeps to it.
[[nodiscard]] bool report(const char* name, int decimals, double figure, double budget) {
    // A figure equal to its budget still passes.
    const bool kept = figure <= budget;
    std::printf("%-30s %8.*f  %s %g\n", name, decimals, figure, kept ? "within" : "OVER", budget);
    return kept;
}

// Compresses the kernel, links a loader round it and boots the result once in the emulator. All
// three figures come from that one image and run.
void bench(const char* kernel_path, uint32_t ram_size) {
    const bytes kernel = read_kernel(kernel_path);
    const bytes stream = compress_kernel(kernel);
    const loader_image image = link_loader(stream);
    check_fit(image, ram_size);

    emulated_board board(ram_size);
    const run_result result = boot(board, wrap_boot_file(image.contents));
    // Arriving is not enough: the counts mean nothing unless RAM holds the kernel byte for byte.
    if (result.end != outcome::arrived || board.read(KERNEL_ADDRESS, kernel.size()) != kernel)
        throw std::runtime_error("the boot went wrong: " + result.describe());

    std::printf("%s: %zu bytes, stream %zu bytes, %ju instructions\n", kernel_path, kernel.size(),
                stream.size(), uintmax_t{result.instructions});
    // Counts the whole boot, printing included, against the unpacked size and not the stream's.
    const double per_byte =
        static_cast<double>(result.instructions) / static_cast<double>(kernel.size());
    const uint32_t code = image.address_of("payload_start") - LINK_ADDRESS;
    // On arrival sp is back where boot_main received it, so the difference is the depth used below
    // that point.
    const uint32_t stack = board.get(gpr::sp) - board.lowest_sp;

    // Each report is made before any result is tested, so one figure over budget does not hide the
    // others.
    const bool fast =
        report("instructions per unpacked byte", 2, per_byte, instructions_per_byte_budget);
    const bool small = report("code and strings, bytes", 0, code, code_budget);
    const bool shallow = report("deepest stack, bytes", 0, stack, stack_budget);
    if (!fast || !small || !shallow)
        throw std::runtime_error("the loader is over its budget");
}

} // namespace

int main(int argc, char** argv) {
    // argc counts the program's own name as well as the two arguments.
    return run_main(argc == 3, "bench KERNEL RAM_MIB",
                    [&] { bench(argv[1], parse_ram_size(argv[2])); });
}
