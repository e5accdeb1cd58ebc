// Building a constant screen image from two grids a person can read and edit:
// the characters of each row as they look on the screen, and beside them the
// same row's attributes, one letter a cell, spelled out by a legend: the
// grey shades every screen shares (GREY_SHADES), and any letters of its own.
//
//     constexpr attribute_key OWN_LETTERS[] = {{'b', 0x01}};
//     constexpr screen_image IMAGE = build_screen_image({
//         {"Brindlecap v3.0", "ddWWWWWWWW dWWW"},   // row 1
//         ...                                       // 25 rows in all
//     }, OWN_LETTERS);                              // or none: the shades alone
//     static_assert(IMAGE.faulty_row == 0, "a row of the image does not fit");
//     const uint8_t (&some_screen)[SCREEN_80X25_BYTES] = IMAGE.bytes;
//
// The character grid is UTF-8: ASCII stands for itself, and the glyphs of
// the VGA's font that art uses (blocks, shades, lines, arrows) are written as
// the Unicode characters that look like them. A row may stop short of column
// 80, in either grid: the cells it leaves out are blanks in the shades'
// first attribute, the image's background.
#pragma once

#include <cstddef>
#include <cstdint>

#include "program/screens/screens.h"

// One row of an image: its characters and, beside them, its attribute letters.
struct screen_row {
    const char* glyphs;
    const char* attributes;
};

// An attribute letter of a grid and the attribute byte it stands for.
struct attribute_key {
    char letter;
    uint8_t attribute;
};

// The letters of every screen: the blank background and the shades from
// white to dark grey that titles, labels and borders fade through. A
// screen's own letters are looked up after these, so they cannot redefine
// one of them.
inline constexpr attribute_key GREY_SHADES[] = {
    {' ', 0x07},  // blank, light grey on black: the background
    {'W', 0x0F},  // bright white
    {'g', 0x07},  // light grey
    {'d', 0x08},  // dark grey
};

struct screen_image {
    uint8_t bytes[SCREEN_80X25_BYTES];
    // 0 when every row fitted; else the first row (from 1) that ran past
    // column 80, held a character outside the glyph table or an attribute
    // letter outside the legend. Checked with static_assert where the image
    // is defined, so a slip in a grid stops the build.
    int faulty_row;
};

// The code-page-437 glyphs an image may use beyond ASCII, by the Unicode
// character written for each in a grid.
struct glyph_key {
    char32_t code_point;
    uint8_t cp437;
};

inline constexpr glyph_key SCREEN_GLYPHS[] = {
    {U'↑', 0x18}, {U'↓', 0x19}, {U'→', 0x1A}, {U'←', 0x1B}, {U'►', 0x10}, {U'◄', 0x11},
    {U'▲', 0x1E}, {U'▼', 0x1F}, {U'•', 0x07}, {U'░', 0xB0}, {U'▒', 0xB1}, {U'▓', 0xB2},
    {U'│', 0xB3}, {U'┤', 0xB4}, {U'┐', 0xBF}, {U'└', 0xC0}, {U'┴', 0xC1}, {U'┬', 0xC2},
    {U'├', 0xC3}, {U'─', 0xC4}, {U'┼', 0xC5}, {U'┘', 0xD9}, {U'┌', 0xDA}, {U'║', 0xBA},
    {U'╗', 0xBB}, {U'╝', 0xBC}, {U'╚', 0xC8}, {U'╔', 0xC9}, {U'═', 0xCD}, {U'█', 0xDB},
    {U'▄', 0xDC}, {U'▌', 0xDD}, {U'▐', 0xDE}, {U'▀', 0xDF}, {U'∙', 0xF9}, {U'·', 0xFA},
    {U'■', 0xFE},
};

namespace screen_image_detail {

constexpr int NOT_FOUND = -1;
constexpr char32_t ASCII_LIMIT = 0x80;
constexpr unsigned char TWO_BYTE_LEAD = 0xC0;
constexpr unsigned char THREE_BYTE_LEAD = 0xE0;
constexpr unsigned char FOUR_BYTE_LEAD = 0xF0;
constexpr unsigned char CONTINUATION_MASK = 0x3F;
constexpr unsigned CONTINUATION_BITS = 6;
constexpr unsigned char BLANK = ' ';

// The Unicode character that starts at `text`; `length` gets its UTF-8 length.
constexpr char32_t decode_utf8(const char* text, int& length)
{
    auto lead = static_cast<unsigned char>(text[0]);
    length = lead < TWO_BYTE_LEAD ? 1 : lead < THREE_BYTE_LEAD ? 2 : lead < FOUR_BYTE_LEAD ? 3 : 4;
    char32_t code_point = length == 1 ? lead : lead & (CONTINUATION_MASK >> (length - 1));
    for (int i = 1; i < length; ++i) {
        code_point = (code_point << CONTINUATION_BITS) |
                     (static_cast<unsigned char>(text[i]) & CONTINUATION_MASK);
    }
    return code_point;
}

// The code-page-437 byte for a grid character, or NOT_FOUND.
constexpr int glyph_byte(char32_t code_point)
{
    if (code_point < ASCII_LIMIT) return static_cast<int>(code_point);
    for (const glyph_key& key : SCREEN_GLYPHS) {
        if (key.code_point == code_point) return key.cp437;
    }
    return NOT_FOUND;
}

// A screen's own letters beside the shared shades; none for some screens.
struct own_letters {
    const attribute_key* keys;
    size_t count;
};

// The attribute byte for a grid letter, or NOT_FOUND.
constexpr int attribute_byte(char letter, const own_letters& own)
{
    for (const attribute_key& key : GREY_SHADES) {
        if (key.letter == letter) return key.attribute;
    }
    for (size_t i = 0; i < own.count; ++i) {
        if (own.keys[i].letter == letter) return own.keys[i].attribute;
    }
    return NOT_FOUND;
}

// Fills one row's cells; false when the row does not fit the image.
constexpr bool fill_row(uint8_t* cells, const screen_row& row, const own_letters& own)
{
    const char* glyph = row.glyphs;
    const char* letter = row.attributes;
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
        int character = BLANK;
        if (*glyph != '\0') {
            int length = 0;
            character = glyph_byte(decode_utf8(glyph, length));
            glyph += length;
        }
        int attribute = GREY_SHADES[0].attribute;
        if (*letter != '\0') attribute = attribute_byte(*letter++, own);
        if (character == NOT_FOUND || attribute == NOT_FOUND) return false;
        cells[column * CELL_BYTES] = static_cast<uint8_t>(character);
        cells[column * CELL_BYTES + 1] = static_cast<uint8_t>(attribute);
    }
    return *glyph == '\0' && *letter == '\0';
}

constexpr screen_image build(const screen_row (&rows)[ROWS_80X25], const own_letters& own)
{
    screen_image image{};
    constexpr int ROW_BYTES = SCREEN_COLUMNS * CELL_BYTES;
    for (int row = 0; row < ROWS_80X25; ++row) {
        bool fits = fill_row(image.bytes + row * ROW_BYTES, rows[row], own);
        if (!fits && image.faulty_row == 0) image.faulty_row = row + 1;
    }
    return image;
}

}  // namespace screen_image_detail

// An image drawn in the grey shades alone.
constexpr screen_image build_screen_image(const screen_row (&rows)[ROWS_80X25])
{
    return screen_image_detail::build(rows, {nullptr, 0});
}

// An image with letters of its own besides the grey shades.
template <size_t KEYS>
constexpr screen_image build_screen_image(const screen_row (&rows)[ROWS_80X25],
                                          const attribute_key (&own)[KEYS])
{
    return screen_image_detail::build(rows, {own, KEYS});
}
