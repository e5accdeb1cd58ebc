// Code page 437, the character set pictures are written in and the VGA's
// character generator draws: the terminal host shows its glyphs as Unicode
// characters, and the pixel renderer finds them by those characters in a font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character of each code-page-437 byte, as the VGA's character
// generator draws it: 01h-1Fh and 7Fh are the glyphs of the ROM font, not
// control codes.
char32_t cp437_code_point(uint8_t byte);

// A file name of the real machine (UTF-8) as the PC spells it: ASCII stays
// as it is, each other character the code page has becomes its byte, and
// any other character, or byte that is not UTF-8, becomes a '?'.
std::string code_page_437_name(std::string_view host_name);
