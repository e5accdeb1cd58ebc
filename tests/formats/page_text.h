// Shows a region of a cell_page as text, so that a failing interpreter test
// prints the cells it got (and the ones it expected) in a readable form.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/ansi.h"

namespace page_text {

// The page is filled with these before a test, so untouched cells show.
constexpr uint8_t FILL_CHARACTER = 0xFA;
constexpr uint8_t FILL_ATTRIBUTE = 0xEE;

inline std::vector<uint8_t> filled_page()
{
    std::vector<uint8_t> page(PAGE_BYTES);
    for (int i = 0; i < PAGE_BYTES; i += 2) {
        page[i] = FILL_CHARACTER;
        page[i + 1] = FILL_ATTRIBUTE;
    }
    return page;
}

// Rows first_row..last_row, columns first_column..last_column, each cell three
// characters wide on two lines: the glyph (printable ASCII as itself, a space
// as "_", an untouched cell as ".", anything else in hex) and the attribute
// in hex ("--" when untouched).
inline std::string show_region(const uint8_t* page, int first_row, int last_row,
                               int first_column = 0, int last_column = PAGE_COLUMNS - 1)
{
    first_row = std::max(first_row, 0);
    last_row = std::min(last_row, PAGE_ROWS - 1);
    first_column = std::max(first_column, 0);
    last_column = std::min(last_column, PAGE_COLUMNS - 1);
    std::string out;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "columns %d..%d\n", first_column, last_column);
    out += buffer;
    for (int row = first_row; row <= last_row; ++row) {
        std::string glyphs, attributes;
        for (int column = first_column; column <= last_column; ++column) {
            const uint8_t ch = page[row * PAGE_ROW_BYTES + column * 2];
            const uint8_t at = page[row * PAGE_ROW_BYTES + column * 2 + 1];
            if (ch == FILL_CHARACTER && at == FILL_ATTRIBUTE)
                std::snprintf(buffer, sizeof buffer, ".  ");
            else if (ch == ' ')
                std::snprintf(buffer, sizeof buffer, "_  ");
            else if (ch > 0x20 && ch < 0x7F)
                std::snprintf(buffer, sizeof buffer, "%c  ", ch);
            else
                std::snprintf(buffer, sizeof buffer, "%02X ", ch);
            glyphs += buffer;
            if (at == FILL_ATTRIBUTE)
                std::snprintf(buffer, sizeof buffer, "-- ");
            else
                std::snprintf(buffer, sizeof buffer, "%02X ", at);
            attributes += buffer;
        }
        std::snprintf(buffer, sizeof buffer, "row %3d | ", row);
        out += buffer + glyphs + "\n        | " + attributes + "\n";
    }
    return out;
}

// The region around byte address `address` (a few rows and columns).
inline std::string show_around(const uint8_t* page, int address)
{
    const int row = address / PAGE_ROW_BYTES;
    const int column = (address % PAGE_ROW_BYTES) / 2;
    const int first_column = std::clamp(column - 8, 0, PAGE_COLUMNS - 20);
    return show_region(page, row - 1, row + 1, first_column, first_column + 19);
}

}  // namespace page_text
