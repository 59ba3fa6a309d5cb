#pragma once

#include "image/host.h"

// The file for the board's boot loader: a big-endian ELF32 executable whose one segment is the
// loader image, at the load address and entered at its first byte.
bytes wrap_boot_file(const bytes& loader_image);
