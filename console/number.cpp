/*
 * Formats one number as padded text inside the caller's buffer.
 */
#include "console/number.h"

namespace {

void fill(char* first, const char* end, char character) {
    while (first < end)
        *first++ = character;
}

void reverse(char* first, char* end) {
    // Stops when the two meet or cross, so empty and one-character ranges stay as they are.
    while (first < --end) {
        const char kept = *first;
        *first++ = *end;
        *end = kept;
    }
}

} // namespace

// Division yields the last digit first, so the field is built backwards and then turned round.
int32_t format_number(char* buffer, uint32_t value, uint32_t base, int negative, int32_t width,
                      int left_adjust, int pad, int upper_case) {
    const uint32_t first_letter = upper_case ? 'A' : 'a';
    char* number_end = buffer;
    // Tested at the end, so that zero still gives one digit.
    do {
        const uint32_t digit = value % base;
        *number_end++ = static_cast<char>(digit < 10 ? '0' + digit : first_letter + digit - 10);
        value /= base;
    } while (value != 0);
    if (negative)
        *number_end++ = '-';

    char* const field_end = width > number_end - buffer ? buffer + width : number_end;
    const char pad_character = left_adjust ? ' ' : static_cast<char>(pad);
    if (negative && pad_character == '0') {
        // Zeros belong between the sign and the digits.
        fill(number_end - 1, field_end - 1, '0');
        // For -5 at width 4, "5-" becomes "500-" here and "-005" once reversed.
        field_end[-1] = '-';
    } else {
        fill(number_end, field_end, pad_character);
    }
    // A left-adjusted field turns only the number round, which keeps its blanks behind it.
    reverse(buffer, left_adjust ? number_end : field_end);
    return field_end - buffer;
}
