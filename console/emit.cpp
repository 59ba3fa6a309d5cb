/*
 * Feeds a counted buffer to the UART one character at a time.
 */
#include "console/emit.h"

#include "console/uart.h"

void console_emit(void* /*context*/, const char* buffer, int32_t length) {
    // A NUL inside a longer buffer is sent.
    if (length == 1 && buffer[0] == '\0')
        return;

    for (int32_t i = 0; i < length; ++i) {
        const auto character = static_cast<int8_t>(buffer[i]);
        uart_tx_char(character);
        if (character == '\n')
            uart_tx_char('\r');
    }
}
