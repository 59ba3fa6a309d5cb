// The kernel that `make run` carries when it is given none. It borrows the loader's console code
// and stays on the loader's stack.

#include "board/processor.h"
#include "console/print.h"

extern "C" [[noreturn, gnu::section(".start")]] void kernel_main(uint32_t a0, uint32_t a1,
                                                                 uint32_t a2, uint32_t a3) {
    boot_printf("Sample kernel: a0=%08x a1=%08x a2=%08x a3=%08x\n", a0, a1, a2, a3);
    spin_forever();
}
