#include "tests/streams.h"

#include <lzma.h>
#include <random>
#include <stdexcept>

bytes make_kernel(size_t size) {
    std::mt19937 random(1);
    bytes kernel;
    while (kernel.size() < size) {
        for (size_t count = 1 + random() % 4; count > 0; --count)
            kernel.push_back(static_cast<uint8_t>(random()));
        // Repeats grow with the kernel, which keeps a large one quick to encode and to unpack.
        const size_t distance = 1 + random() % std::min<size_t>(kernel.size(), 1u << random() % 23);
        for (size_t count = random() % (12 + kernel.size() / 1024); count > 0; --count)
            kernel.push_back(kernel[kernel.size() - distance]);
    }
    kernel.resize(size);
    return kernel;
}

bytes noise(size_t size) {
    std::mt19937 random(2);
    bytes result(size);
    for (uint8_t& byte : result)
        byte = static_cast<uint8_t>(random());
    return result;
}

bytes stream_with_end_marker(const bytes& kernel) {
    lzma_options_lzma options;
    lzma_stream encoder = LZMA_STREAM_INIT;
    if (lzma_lzma_preset(&options, 6) || lzma_alone_encoder(&encoder, &options) != LZMA_OK)
        throw std::runtime_error("liblzma did not start");

    bytes stream(2 * kernel.size() + 100);
    encoder.next_in = kernel.data();
    encoder.avail_in = kernel.size();
    encoder.next_out = stream.data();
    encoder.avail_out = stream.size();
    const lzma_ret result = lzma_code(&encoder, LZMA_FINISH);
    stream.resize(encoder.total_out);
    lzma_end(&encoder);
    if (result != LZMA_STREAM_END)
        throw std::runtime_error("liblzma did not finish");
    return with_declared_size(stream, kernel.size());
}

bytes first_bytes(bytes stream, size_t count) {
    stream.resize(count);
    return stream;
}

bytes with_bytes(bytes stream, size_t offset, const bytes& replacement) {
    for (const uint8_t byte : replacement)
        stream.at(offset++) = byte;
    return stream;
}

bytes with_declared_size(bytes stream, uint64_t size) {
    for (size_t i = 0; i < 8; ++i)
        stream.at(5 + i) = static_cast<uint8_t>(size >> (8 * i));
    return stream;
}
