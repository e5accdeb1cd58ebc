// What the CRT shows at one retrace, taken from a Display, and drawn as the
// card's dots: the pixel renderer's frame with the cursor on top.
#pragma once

#include <cstdint>
#include <vector>

#include "console/host.h"
#include "pixels/font.h"
#include "pixels/frame.h"

// The card's 9-dot cells: 720 dots a line.
constexpr int PICTURE_WIDTH = FRAME_COLUMNS * WIDE_CELL_DOTS;

struct crt_picture {
    uint16_t display_start = 0;
    int rows = 25;
    int cell_height = 16;
    int scan_offset = 0;  // scan lines of the top row hidden, below one cell
    bool blink_enabled = true;
    bool cursor_shown = false;  // a visible shape, in a cell on the screen
    int cursor_row = 0;         // on the screen, from 0
    int cursor_column = 0;
    std::vector<uint8_t> cells;  // character, attribute pairs: rows + 1 rows from the top

    int height() const { return rows * cell_height; }
    bool operator==(const crt_picture& other) const;
    bool operator!=(const crt_picture& other) const { return !(*this == other); }
};

crt_picture capture_picture(const Display& display);

// True when a cell on the screen blinks: only then must the blink timer run.
bool shows_blinking_cells(const crt_picture& picture);

// Writes picture.height() lines of PICTURE_WIDTH colour indexes (0-15).
// `characters_on` and `cursor_on` are the two blink phases.
void draw_picture(const crt_picture& picture, const vga_font& font, bool characters_on,
                  bool cursor_on, uint8_t* pixels);
