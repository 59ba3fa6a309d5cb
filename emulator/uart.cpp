#include "emulator/uart.h"

namespace {

// The hardware's own numbers. Taken from the board header, they would follow a slip in it.
constexpr uint32_t transmit_holding_register = 0x00;
constexpr uint32_t line_status_register = 0x14;
constexpr uint32_t holding_register_empty = 0x20;

} // namespace

uint32_t emulated_uart::read(uint32_t offset) {
    if (offset != line_status_register)
        return 0;

    // The other status bits come and go, so that a driver which heeds one of them goes wrong.
    const uint32_t other_bits = busy_polls_ % 2 == 0 ? 0xFF & ~holding_register_empty : 0;
    if (busy_polls_ >= delay)
        return holding_register_empty | other_bits;
    ++busy_polls_;
    return other_bits;
}

void emulated_uart::write(uint32_t offset, uint32_t value) {
    if (offset != transmit_holding_register || busy_polls_ < delay)
        return;
    sent += static_cast<char>(value);
    if (terminal)
        *terminal << sent.back() << std::flush;
    busy_polls_ = 0;
}
