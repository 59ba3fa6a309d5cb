#pragma once

#include <stdint.h>

// Writes value in a base of 2 or more as a field at least width long, with no NUL behind it, and
// returns the field's length. The buffer must have room for it. A left-adjusted field is always
// padded with blanks; any nonzero flag counts as set.
[[nodiscard]] int32_t format_number(char* buffer, uint32_t value, uint32_t base, int negative,
                                    int32_t width, int left_adjust, int pad, int upper_case);
