#pragma once

enum class unpack_result {
    ok,
    data_error,
};

// Unpacks the data behind a good header to kernel_base_addr. It is ok only when all unpacked_size
// bytes were written; data beyond them is ignored. Of the state block it sets prob_workspace alone.
[[nodiscard]] unpack_result unpack_kernel();
