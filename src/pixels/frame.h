// Text mode as the VGA draws it: rows of cells (character, attribute) into
// an indexed frame, one byte a pixel holding a palette index 0-15. The PNG
// export and the window both draw with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/text_mode.h"
#include "pixels/font.h"

constexpr int FRAME_COLUMNS = SCREEN_COLUMNS;  // cells a row of the screen
constexpr int FRAME_CELL_BYTES = CELL_BYTES;   // character, attribute
constexpr int FRAME_ROW_BYTES = FRAME_COLUMNS * FRAME_CELL_BYTES;
constexpr int NARROW_CELL_DOTS = CHARACTER_DOTS_NARROW;
constexpr int WIDE_CELL_DOTS = CHARACTER_DOTS_WIDE;  // the card's own: 720 dots a line

struct frame_request {
    const uint8_t* cells = nullptr;  // character, attribute pairs, the first row shown
    int columns = FRAME_COLUMNS;     // cells a row: the screen's 80, or a picture's width
    int rows = ROWS_80X25;           // screen rows; one more row is read when scan_offset > 0
    int scan_offset = 0;  // preset row scan: scan lines of the first row hidden (< font height)
    int dots = WIDE_CELL_DOTS;  // 8 or 9 dots per cell
    bool line_graphics = true;  // in 9-dot cells C0h-DFh repeat their 8th dot
    // With a font of 512 glyphs: attribute bit 3 picks the set only, the
    // foreground one of the first eight colours (true: a picture's own font,
    // as its format defines it), or the colour too, as the card's attribute
    // controller passes all four bits to the palette (false).
    bool eight_colours_with_two_sets = true;
    bool blink_enabled = true;  // attribute bit 7: blink (true) or bright background (false)
    bool blink_visible = true;  // blink phase: blinking glyphs shown (true) or hidden
};

// Bytes of one frame line, and of a whole frame, for a request.
inline size_t frame_width(int dots, int columns = FRAME_COLUMNS)
{
    return static_cast<size_t>(columns) * dots;
}
inline size_t frame_bytes(const frame_request& request, const vga_font& font)
{
    return frame_width(request.dots, request.columns) * static_cast<size_t>(request.rows) *
           font.height;
}

// Writes rows * font.height lines of columns * dots bytes, each a colour
// index 0-15. With a font of 512 glyphs, attribute bit 3 picks the second
// set (and, unless the request says otherwise, the foreground is one of the
// first eight colours). In 9-dot cells the ninth dot is background, except,
// with line graphics on, for the line-drawing
// characters C0h-DFh, whose eighth dot the card repeats so that their lines
// join across cells.
void paint_frame(const frame_request& request, const vga_font& font, uint8_t* pixels);
