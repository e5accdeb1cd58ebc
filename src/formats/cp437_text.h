// Code page 437 as text: the Unicode characters a terminal or a window needs
// to show its glyphs, typed characters back to bytes, and text made safe to show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a terminal cell must show for the byte: the Unicode character of the
// glyph the VGA's character generator draws (01h-1Fh and 7Fh are the glyphs
// of the ROM font, not control codes), but the two bytes it draws as empty
// cells (00h and FFh) become a plain space.
char32_t cp437_glyph(uint8_t byte);

// The code-page-437 byte a typed Unicode character stands for, or -1 when the
// code page has none. Only printable bytes (20h-7Eh, 80h-FFh) are returned:
// the glyphs of 01h-1Fh and 7Fh share their codes with Enter, Esc, Backspace
// and the control keys, so typing them must not act as those keys.
int cp437_from_unicode(char32_t code_point);

void append_utf8(std::string& out, char32_t code_point);

// Code-page-437 text as UTF-8, for a line of text rather than cells: every
// control byte (00h-1Fh, 7Fh) is dropped, so nothing in it can act on a
// terminal, and the other bytes become their glyphs.
std::string cp437_text(std::string_view text);

// Text fit to show on a terminal: printable ASCII, line ends and UTF-8
// characters stay; control bytes (C0 and C1), Delete and bytes that are not
// UTF-8 become '?', so nothing in the text can act on the terminal. Unicode
// format and separator characters (U+202E, U+200B, U+2028, ...), which could
// hide or reorder the text around them, are shown as "\u202E" and so on.
std::string printable_text(std::string_view text);

// A file name of the real machine (UTF-8) as the PC spells it: ASCII stays
// as it is, each other character the code page has becomes its byte, and
// any other character, or byte that is not UTF-8, becomes a '?'.
std::string code_page_437_name(std::string_view host_name);
