#pragma once

#include <stdint.h>

// Sends the low eight bits of character and waits, without a time-out, until the UART has taken
// them. The UART is used as the board's boot loader set it up.
void uart_tx_char(int32_t character);
