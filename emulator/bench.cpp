// The program behind `make bench`: three counts from one boot of the given kernel.

#include "board/board.h"
#include "emulator/boot_loader.h"
#include "image/boot_file.h"
#include "image/loader_image.h"

#include <cstdio>
#include <stdexcept>

namespace {

void bench(const char* kernel_path, uint32_t ram_size) {
    const bytes kernel = read_kernel(kernel_path);
    const bytes stream = compress_kernel(kernel);
    const loader_image image = link_loader(stream);
    check_fit(image, ram_size);

    emulated_board board(ram_size);
    const run_result result = boot(board, wrap_boot_file(image.contents));
    if (result.end != outcome::arrived || board.read(KERNEL_ADDRESS, kernel.size()) != kernel)
        throw std::runtime_error("the boot went wrong: " + result.describe());

    std::printf("%s: %zu bytes, stream %zu bytes, %ju instructions\n", kernel_path, kernel.size(),
                stream.size(), uintmax_t{result.instructions});
    std::printf("instructions per unpacked byte %8.2f\n",
                static_cast<double>(result.instructions) / static_cast<double>(kernel.size()));
    std::printf("code and strings, bytes        %8zu\n", image.contents.size() - stream.size());
    std::printf("deepest stack, bytes           %8u\n", board.get(gpr::sp) - board.lowest_sp);
}

} // namespace

int main(int argc, char** argv) {
    return run_main(argc == 3, "bench KERNEL RAM_MIB",
                    [&] { bench(argv[1], parse_ram_size(argv[2])); });
}
