#include <stddef.h>

// The one C library routine that the LZMA decoder calls. It moves fewer than 20 bytes, and only
// when the input runs out, so size counts here and speed does not.
extern "C" void* memcpy(void* destination, const void* source, size_t count) {
    for (size_t i = 0; i < count; ++i)
        static_cast<char*>(destination)[i] = static_cast<const char*>(source)[i];
    return destination;
}
