// The program behind `make run`. Its status is 0 if the kernel was entered.

#include "board/board.h"
#include "emulator/boot_loader.h"

#include <iostream>
#include <stdexcept>

namespace {

// Enough for a kernel's first words. A real one soon misses hardware that this board lacks.
constexpr uint64_t kernel_instruction_limit = 1'000'000;

void run_image(const char* path, uint32_t ram_size) {
    emulated_board board(ram_size);
    board.uart.terminal = &std::cout;

    const run_result loader = boot(board, read_file(path));
    if (loader.end != outcome::arrived)
        throw std::runtime_error("the kernel was not entered: " + loader.describe());

    const run_result kernel = board.run(KERNEL_ADDRESS, {}, kernel_instruction_limit);
    std::cerr << "\n[board] the kernel was entered after " << loader.instructions
              << " instructions\n";
    if (kernel.end != outcome::halted)
        std::cerr << "[board] the kernel's own run was cut off: " << kernel.describe() << '\n';
}

} // namespace

int main(int argc, char** argv) {
    return run_main(argc == 3, "run_image BOOT_FILE RAM_MIB",
                    [&] { run_image(argv[1], parse_ram_size(argv[2])); });
}
