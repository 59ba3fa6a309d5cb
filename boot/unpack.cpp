#include "boot/unpack.h"

#include "board/layout.h"

#include <lzma/LzmaDec.h>

namespace {

static_assert(sizeof(CLzmaProb) == sizeof(uint32_t), "compile with _LZMA_PROB32");

// Buffer to buffer in one call. The output is the dictionary as well, so a back-reference may
// reach every byte written so far, whatever dictionary size the header names.
unpack_result lzma_decode(const decoder_state& record, const uint8_t* input, SizeT input_size,
                          uint8_t* output, SizeT output_size) {
    CLzmaDec decoder;
    decoder.prop = {
        .lc = record.lzma_lc, .lp = record.lzma_lp, .pb = record.lzma_pb, .dicSize = UINT32_MAX};
    decoder.probs = record.prob_workspace;
    decoder.dic = output;
    decoder.dicBufSize = output_size;
    LzmaDec_Init(&decoder);

    ELzmaStatus status;
    const SRes result =
        LzmaDec_DecodeToDic(&decoder, output_size, input, &input_size, LZMA_FINISH_ANY, &status);

    // SZ_OK alone is not enough: the SDK also gives it when the input runs out and when an end
    // marker comes early. Either would leave stale RAM as the kernel's tail.
    const bool complete = decoder.dicPos == output_size;
    return result == SZ_OK && complete ? unpack_result::ok : unpack_result::data_error;
}

} // namespace

unpack_result unpack_kernel() {
    state.decoder.prob_workspace = workspace_start;
    return lzma_decode(state.decoder, state.stream_cursor, state.stream_remaining,
                       reinterpret_cast<uint8_t*>(state.kernel_base_addr), state.unpacked_size);
}
