// Formatted printing on the console. A conversion is written
//
//     % [l] [-] [0] [width] [.precision] character
//
// in exactly that order; "l" and the precision have no effect. The characters b, o, O, d, D, u, U,
// x, X, c and s each take one 32-bit argument. Any other takes none and is printed as it stands.
//
// A field or a run of literal text above 256 characters prints a fatal message and never returns.
#pragma once

#include <stdarg.h>

void boot_printf(const char* format, ...);

// Under o32 a va_list is the address of the first of the argument words.
void lp_Print(const char* format, va_list arguments);
