// Code page 437, the character set pictures are written in and the VGA's
// character generator draws: the terminal host shows its glyphs as Unicode
// characters, and the pixel renderer finds them by those characters in a font.
#pragma once

#include <cstdint>

// The Unicode character of each code-page-437 byte, as the VGA's character
// generator draws it: 01h-1Fh and 7Fh are the glyphs of the ROM font, not
// control codes.
char32_t cp437_code_point(uint8_t byte);
