/*
 * Expands a format string and sends it to the console piece by piece, without ever holding the
 * whole message. lp_Print alternates between literal runs, which go out straight from the format,
 * and conversions, which convert builds in a 256-byte field on the stack. The parsing helpers
 * share one pointer into the format and move it past what they accept. Fields carry a length and
 * no terminator, and a width is checked against the limit before the field is written.
 */
#include "console/print.h"

#include "board/layout.h"
#include "board/processor.h"
#include "console/emit.h"
#include "console/number.h"

namespace {

LOADER_STRING(console) end_of_message[] = "";
LOADER_STRING(console) fatal_message[] = "fatal error in lp_Print!";

constexpr int32_t length_limit = 256;

struct field_style {
    bool left_adjust = false;
    char pad = ' ';
    int32_t width = 0;
};

void emit(const char* text, int32_t length) {
    console_emit(nullptr, text, length);
}

// Does not return on excess, so a caller may fill the field right after it.
void stop_if_too_long(int32_t length) {
    if (length > length_limit) {
        emit(fatal_message, sizeof fatal_message - 1);
        spin_forever();
    }
}

int32_t length_up_to(const char* text, char stop) {
    int32_t length = 0;
    while (text[length] != '\0' && text[length] != stop)
        ++length;
    return length;
}

// Leaves format alone on a mismatch, so that optional parts can be tried in turn.
bool skip(const char*& format, char expected) {
    if (*format != expected)
        return false;
    ++format;
    return true;
}

// Unsigned, so that too many digits wrap round.
uint32_t parse_decimal(const char*& format) {
    uint32_t value = 0;
    while (*format >= '0' && *format <= '9')
        value = value * 10 + static_cast<uint32_t>(*format++ - '0');
    return value;
}

// Takes format from behind the percent sign to the conversion character.
field_style parse_style(const char*& format) {
    field_style style;
    skip(format, 'l');
    style.left_adjust = skip(format, '-');
    if (skip(format, '0'))
        style.pad = '0';
    // A value from 2147483648 up turns negative here and then pads nothing.
    style.width = static_cast<int32_t>(parse_decimal(format));
    if (skip(format, '.'))
        parse_decimal(format);
    return style;
}

// 0 for a character that converts no number.
uint32_t base_of(char conversion) {
    switch (conversion) {
    case 'b':
        return 2;
    case 'o':
    case 'O':
        return 8;
    case 'd':
    case 'D':
    case 'u':
    case 'U':
        return 10;
    case 'x':
    case 'X':
        return 16;
    default:
        return 0;
    }
}

int32_t number_field(char* field, uint32_t word, char conversion, field_style style) {
    // Digits and sign always fit: only the width can make the field too long.
    stop_if_too_long(style.width);
    const bool is_signed = conversion == 'd' || conversion == 'D';
    const bool negative = is_signed && static_cast<int32_t>(word) < 0;
    // Negating as unsigned also works for 0x80000000: it stays the same and prints as 2147483648
    // behind the sign.
    return format_number(field, negative ? 0 - word : word, base_of(conversion), negative,
                         style.width, style.left_adjust, style.pad, conversion == 'X');
}

// Text is padded with blanks whatever the style's pad character.
int32_t text_field(char* field, const char* text, int32_t text_length, field_style style) {
    const int32_t length = style.width > text_length ? style.width : text_length;
    stop_if_too_long(length);
    // "ab" right-adjusted in a width of 5 starts at 3, behind three blanks.
    const int32_t start = style.left_adjust ? 0 : length - text_length;
    for (int32_t i = 0; i < length; ++i)
        field[i] = i >= start && i < start + text_length ? text[i - start] : ' ';
    return length;
}

bool takes_argument(char conversion) {
    return conversion == 'c' || conversion == 's' || base_of(conversion) != 0;
}

// Writes the argument's field and returns its length.
int32_t convert(char* field, uint32_t word, char conversion, field_style style) {
    if (conversion == 'c') {
        const auto character = static_cast<char>(word);
        return text_field(field, &character, 1, style);
    }
    if (conversion == 's') {
        const auto text = reinterpret_cast<const char*>(word);
        return text_field(field, text, length_up_to(text, '\0'), style);
    }
    return number_field(field, word, conversion, style);
}

} // namespace

void lp_Print(const char* format, va_list arguments) {
    char field[length_limit];
    for (;;) {
        const int32_t run = length_up_to(format, '%');
        stop_if_too_long(run);
        emit(format, run);
        format += run;
        // The run ended at the NUL and not at a percent sign, so the format is used up.
        if (!skip(format, '%'))
            break;

        const field_style style = parse_style(format);
        // The format ended inside a conversion. The next pass finds an empty run and leaves the
        // loop, without stepping over the NUL.
        if (*format == '\0')
            continue;
        // An argument is fetched only for a character that uses one, so "%%" prints a percent sign
        // and the later arguments stay in step.
        if (takes_argument(*format))
            emit(field, convert(field, va_arg(arguments, uint32_t), *format, style));
        else
            emit(format, 1);
        ++format;
    }
    emit(end_of_message, sizeof end_of_message);
}

void boot_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    lp_Print(format, arguments);
    va_end(arguments);
}
