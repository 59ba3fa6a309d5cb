// The program behind `make image`.

#include "board/board.h"
#include "image/boot_file.h"
#include "image/loader_image.h"

#include <cstdio>

namespace {

// The output is written only after each check has passed, so a refused kernel or RAM size leaves
// an earlier image as it was.
void make_image(const char* kernel_path, const char* output_path, uint32_t ram_size) {
    const bytes kernel = read_kernel(kernel_path);
    const bytes stream = compress_kernel(kernel);
    const loader_image image = link_loader(stream);
    check_fit(image, ram_size);
    const bytes file = wrap_boot_file(image.contents);
    write_file(output_path, file);

    std::printf("kernel     %9zu bytes  %s\n", kernel.size(), kernel_path);
    std::printf("stream     %9zu bytes\n", stream.size());
    std::printf("image      %9zu bytes  in %s (%zu bytes)\n", image.contents.size(), output_path,
                file.size());
    // This cannot wrap below zero, because read_kernel has already refused anything larger than
    // LARGEST_KERNEL.
    std::printf("room left  %9zu bytes  for the kernel to grow\n", LARGEST_KERNEL - kernel.size());
    std::printf("RAM needed %9u bytes  of %u MiB\n", ram_needed(image), ram_size >> 20);
}

} // namespace

int main(int argc, char** argv) {
    // The arguments are read inside the lambda, which run_main calls only if their count is right
    // and whose exceptions it reports.
    return run_main(argc == 4, "make_image KERNEL OUTPUT RAM_MIB",
                    [&] { make_image(argv[1], argv[2], parse_ram_size(argv[3])); });
}
