// Kernels and streams to feed the loader.
#pragma once

#include "image/host.h"

constexpr size_t header_size = 13;

// Seeded noise mixed with repeats from near and far: every kind of LZMA symbol turns up.
bytes make_kernel(size_t size);

// Bytes that no encoder can shrink.
bytes noise(size_t size);

// The kernel as liblzma encodes it: the real size in the header, and an end marker as well.
bytes stream_with_end_marker(const bytes& kernel);

bytes first_bytes(bytes stream, size_t count);
bytes with_bytes(bytes stream, size_t offset, const bytes& replacement);
bytes with_declared_size(bytes stream, uint64_t size);
