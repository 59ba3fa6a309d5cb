#pragma once

#include <stdint.h>

// Sends length bytes, with a CR after every LF. A buffer that is one lone NUL sends nothing: it
// marks the end of a message. The context is ignored.
void console_emit(void* context, const char* buffer, int32_t length);
