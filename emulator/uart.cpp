#include "emulator/uart.h"

#include "board/board.h"

uint32_t emulated_uart::read(uint32_t offset) {
    if (offset != UART_LSR)
        return 0;

    // The other status bits come and go, so that a driver which heeds one of them goes wrong.
    const uint32_t other_bits = busy_polls_ % 2 == 0 ? 0xFF & ~UART_LSR_THRE : 0;
    if (busy_polls_ >= delay)
        return UART_LSR_THRE | other_bits;
    ++busy_polls_;
    return other_bits;
}

void emulated_uart::write(uint32_t offset, uint32_t value) {
    if (offset != UART_THR || busy_polls_ < delay)
        return;
    sent += static_cast<char>(value);
    if (terminal)
        *terminal << sent.back() << std::flush;
    busy_polls_ = 0;
}
