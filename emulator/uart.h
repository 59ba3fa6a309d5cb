#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// The transmitting half of the board's UART.
class emulated_uart {
public:
    // How often the line status reads busy before the first character and after each one.
    unsigned delay = 0;

    // What left on the line. A character stored while the UART is busy is lost.
    std::string sent;

    // Where the same is shown as it leaves, if anywhere.
    std::ostream* terminal = nullptr;

    uint32_t read(uint32_t offset);
    void write(uint32_t offset, uint32_t value);

private:
    unsigned busy_polls_ = 0;
};
