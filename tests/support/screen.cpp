/*
 * Reads the console's text memory back for tests. cell turns a 1-based column and row plus a byte
 * offset into a pointer, whose first byte is the glyph and second the attribute. The public
 * helpers and dump_screen build on it.
 */
#include "support/screen.h"

#include <cstdio>

#include "console/vga.h"

namespace {

const uint8_t* cell(int column, int row, size_t base)
{
    // Column 1, row 1 at base 0 is text_memory()[0]; row 2 starts ROW_BYTES further on.
    return text_memory() + base + static_cast<size_t>(row - 1) * ROW_BYTES +
           static_cast<size_t>(column - 1) * CELL_BYTES;
}

char printable(uint8_t glyph)
{
    return glyph >= 0x20 && glyph < 0x7F ? static_cast<char>(glyph) : '.';
}

}  // namespace

std::string screen_text(int column, int row, int length, size_t base)
{
    std::string text;
    for (int i = 0; i < length; ++i) text += printable(cell(column + i, row, base)[0]);
    return text;
}

uint8_t screen_character(int column, int row, size_t base) { return cell(column, row, base)[0]; }
uint8_t screen_attribute(int column, int row, size_t base) { return cell(column, row, base)[1]; }

std::string dump_screen(int first_row, int last_row, size_t base)
{
    std::string out = "\n";
    for (int row = first_row; row <= last_row; ++row) {
        char label[8];
        std::snprintf(label, sizeof label, "%3d|", row);
        out += label + screen_text(1, row, SCREEN_COLUMNS, base) + "|\n";
    }
    // A second pass gives each row's attributes as two hex digits per column, below the text rows.
    for (int row = first_row; row <= last_row; ++row) {
        char label[8];
        std::snprintf(label, sizeof label, "%3d ", row);
        out += label;
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", screen_attribute(column, row, base));
            out += hex;
        }
        out += "\n";
    }
    return out;
}
