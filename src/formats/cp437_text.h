// Code page 437 as text: the Unicode characters a terminal or a window needs
// to show its glyphs, typed characters back to bytes, and text made safe to show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How text may reach the user's terminal: as UTF-8, or, where the user's
// character set is not UTF-8, as plain ASCII. A terminal that reads bytes
// one by one takes 80h-9Fh as controls (9Dh opens an operating-system
// command, 9Ch ends it), and UTF-8 glyphs are full of them.
enum class TextEncoding { utf8, ascii };

// The character set of the locale the environment names (LC_ALL, LC_CTYPE,
// LANG): UTF-8 only when it says so. A UTF-8 locale the system lacks still
// counts as UTF-8, as the user's terminal is set up for it. The program's own
// locale is left as it was.
TextEncoding locale_text_encoding();

// What may be written to a descriptor: UTF-8 to a file or a pipe, whatever
// the locale; to a terminal only when its locale is UTF-8.
TextEncoding descriptor_text_encoding(int descriptor);

// Whether a character set's name (as nl_langinfo(CODESET) gives it, or the
// part of a locale name after its dot) names UTF-8, in any spelling.
bool names_utf8(std::string_view charset);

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

// A printable ASCII character that stands for the byte's glyph where only
// ASCII may be sent: the letter without its accent, '+', '-' and '|' for the
// lines and corners, '.', ':', '%' and '#' for the shades and the full block.
char cp437_ascii_glyph(uint8_t byte);

// The glyph of a screen cell's byte, as the encoding allows.
void append_glyph(std::string& out, uint8_t byte, TextEncoding encoding);

// Code-page-437 text as UTF-8, for a line of text rather than cells: every
// control byte (00h-1Fh, 7Fh) is dropped, so nothing in it can act on a
// terminal, and the other bytes become their glyphs (in ASCII, their
// stand-ins).
std::string cp437_text(std::string_view text, TextEncoding encoding = TextEncoding::utf8);

// Text fit to show on a terminal: printable ASCII, line ends and UTF-8
// characters stay; control bytes (C0 and C1), Delete and bytes that are not
// UTF-8 become '?', so nothing in the text can act on the terminal. Unicode
// format and separator characters (U+202E, U+200B, U+2028, ...), which could
// hide or reorder the text around them, are shown as "\u202E" and so on.
// In ASCII every character beyond it is shown that way.
std::string printable_text(std::string_view text, TextEncoding encoding = TextEncoding::utf8);

// One name or field of a message, or of a "key: value" line, that must stay
// on its one line: as printable_text, but the line end and every other
// control (C0, Delete, C1 written as UTF-8) shown as C writes it: "\n",
// "\r", "\t", "\x1B", "\u009B". A name can then neither break its line
// nor forge one of its own. The one function names go through on their way
// to a terminal or a log, in every program.
std::string printable_field(std::string_view text, TextEncoding encoding = TextEncoding::utf8);

// Code-page-437 text (a SAUCE or author-code field) as printable_field
// shows it: each byte its glyph, the controls escaped.
std::string cp437_field(std::string_view text, TextEncoding encoding = TextEncoding::utf8);

// A file name of the real machine (UTF-8) as the PC spells it: ASCII stays
// as it is, each other character the code page has becomes its byte, and
// any other character, or byte that is not UTF-8, becomes a '?'.
std::string code_page_437_name(std::string_view host_name);
