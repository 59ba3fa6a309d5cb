// What a boot may cost.
#pragma once

#include <cstdint>

constexpr double instructions_per_byte_budget = 76.5; // for the kernel that `make bench` boots
constexpr uint32_t code_budget = 10'240;              // code and strings, in bytes
constexpr uint32_t stack_budget = 464;                // in bytes
