/*
 * Sends characters by polling the UART's status register.
 */
#include "console/uart.h"

#include "board/board.h"

namespace {

// Volatile, or the compiler could load the status once and test that copy forever.
volatile uint32_t& uart_register(uint32_t offset) {
    return *reinterpret_cast<volatile uint32_t*>(UART_BASE + offset);
}

void wait_for_empty_holding_register() {
    while ((uart_register(UART_LSR) & UART_LSR_THRE) == 0) {
    }
}

} // namespace

void uart_tx_char(int32_t character) {
    wait_for_empty_holding_register();
    uart_register(UART_THR) = static_cast<uint32_t>(character);
    wait_for_empty_holding_register();
}
