/*
 * Paints rows of text cells into an indexed frame, one output line at a time. paint_frame maps
 * each output line, shifted by the preset row scan, to a cell row and a glyph scan line. draw_line
 * then colours each cell's eight dots at once with a mask from a table built at compile time, and
 * adds a ninth dot for wide cells. colours_of turns an attribute into the two colour indexes,
 * following the request's blink and font-set settings.
 */
#include "pixels/frame.h"

#include <cstring>

namespace {

constexpr uint8_t BLINK_BIT = 0x80;
constexpr uint8_t FOREGROUND_BITS = 0x0F;
constexpr int BACKGROUND_SHIFT = 4;
constexpr uint8_t DARK_BACKGROUND_BITS = 0x07;  // with blink on, bit 7 is not colour
constexpr uint8_t FIRST_JOINED_CHARACTER = 0xC0;
constexpr uint8_t LAST_JOINED_CHARACTER = 0xDF;
constexpr uint8_t LAST_DOT_BIT = 0x01;
constexpr uint8_t SECOND_SET_BIT = 0x08;
constexpr uint8_t EIGHT_COLOURS = 0x07;
constexpr uint64_t EVERY_BYTE = 0x0101010101010101ULL;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the eight dots of a glyph line are written as one little-endian word");

// For each glyph line byte, a word whose memory bytes are FFh where the dot
// is set, leftmost dot (bit 7) first: one AND-OR then colours eight dots.
struct dot_masks {
    uint64_t of[FONT_GLYPHS];
};

// Example: bits A0h sets dots 0 and 2, so memory bytes 0 and 2 are FFh (word 0x0000000000FF00FF).
// Stored little-endian, dot 0 lands first in the frame.
constexpr dot_masks make_dot_masks()
{
    dot_masks masks{};
    for (int bits = 0; bits < FONT_GLYPHS; ++bits)
        for (int dot = 0; dot < NARROW_CELL_DOTS; ++dot)
            if (bits & (0x80 >> dot)) masks.of[bits] |= 0xFFULL << (8 * dot);
    return masks;
}
constexpr dot_masks DOT_MASKS = make_dot_masks();

struct cell_colours {
    uint8_t foreground;
    uint8_t background;
};

cell_colours colours_of(uint8_t attribute, const frame_request& request, const vga_font& font)
{
    // With two sets, bit 3 picks the set, so it leaves the foreground colour unless the request
    // asks for all four bits.
    uint8_t foreground_bits =
        font.glyphs > FONT_GLYPHS && request.eight_colours_with_two_sets ? EIGHT_COLOURS
                                                                          : FOREGROUND_BITS;
    cell_colours colours{static_cast<uint8_t>(attribute & foreground_bits),
                         static_cast<uint8_t>(attribute >> BACKGROUND_SHIFT)};
    // Example: attribute 9Ch with blink on gives foreground 0Ch and background 9h & 7 = 1. In the
    // hidden phase the foreground becomes 1 too, so the glyph vanishes.
    if (request.blink_enabled) {
        colours.background &= DARK_BACKGROUND_BITS;
        if ((attribute & BLINK_BIT) != 0 && !request.blink_visible)
            colours.foreground = colours.background;
    }
    return colours;
}

// One scan line of one row of cells.
void draw_line(const uint8_t* row, int scan, const frame_request& request, const vga_font& font,
               uint8_t* out)
{
    bool two_sets = font.glyphs > FONT_GLYPHS;
    for (int column = 0; column < request.columns; ++column) {
        uint8_t character = row[column * FRAME_CELL_BYTES];
        uint8_t attribute = row[column * FRAME_CELL_BYTES + 1];
        cell_colours colours = colours_of(attribute, request, font);
        int glyph = two_sets && (attribute & SECOND_SET_BIT) != 0 ? character + FONT_GLYPHS
                                                                    : character;
        uint8_t bits = font.rows[glyph][scan];
        uint64_t mask = DOT_MASKS.of[bits];
        // Multiplying by EVERY_BYTE repeats a colour in all eight bytes (0Ch becomes 0C0C…0Ch).
        // The mask then picks foreground bytes where a dot is set and background bytes elsewhere.
        uint64_t dots = (mask & (colours.foreground * EVERY_BYTE)) |
                        (~mask & (colours.background * EVERY_BYTE));
        std::memcpy(out, &dots, sizeof dots);
        out += NARROW_CELL_DOTS;
        if (request.dots == WIDE_CELL_DOTS) {
            bool joined = request.line_graphics && character >= FIRST_JOINED_CHARACTER &&
                          character <= LAST_JOINED_CHARACTER;
            *out++ = joined && (bits & LAST_DOT_BIT) != 0 ? colours.foreground : colours.background;
        }
    }
}

}  // namespace

void paint_frame(const frame_request& request, const vga_font& font, uint8_t* pixels)
{
    size_t width = frame_width(request.dots, request.columns);
    size_t row_bytes = static_cast<size_t>(request.columns) * FRAME_CELL_BYTES;
    int lines = request.rows * font.height;
    for (int line = 0; line < lines; ++line) {
        int source_line = line + request.scan_offset;
        const uint8_t* row = request.cells + (source_line / font.height) * row_bytes;
        draw_line(row, source_line % font.height, request, font, pixels + line * width);
    }
}
