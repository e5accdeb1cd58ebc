// Helpers that make text memory readable in tests and their failures.
#pragma once

#include <cstdint>
#include <string>

// Characters of a screen row from text memory at a byte offset, columns
// counted from 1 as the console counts them: glyphs outside printable ASCII
// show as '.'.
std::string screen_text(int column, int row, int length, size_t base = 0);
uint8_t screen_attribute(int column, int row, size_t base = 0);
uint8_t screen_character(int column, int row, size_t base = 0);

// Rows first..last of text memory as lines of text, then the same rows'
// attributes in hex, for a failing test to print.
std::string dump_screen(int first_row, int last_row, size_t base = 0);
