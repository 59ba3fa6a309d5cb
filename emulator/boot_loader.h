// A stand-in for the board's boot loader.
#pragma once

#include "emulator/emulated_board.h"

// Puts a boot file's segment into RAM and returns the entry point. Given an address, it loads the
// segment there and not where the file asks.
uint32_t load_boot_file(emulated_board& board, const bytes& file,
                        std::optional<uint32_t> address = {});

// Leaves the processor as awkward as a boot loader may: IE, EXL, ERL and user mode set,
// kseg0 uncached, stale Watch and Cause registers, and a distinct value in each general register.
void prepare_processor(emulated_board& board);

// All of that, and then the boot as far as the kernel's first instruction.
run_result boot(emulated_board& board, const bytes& file);
