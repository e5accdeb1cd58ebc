// What the CRT shows at one retrace, taken from a Display, and drawn as the
// card's dots: the pixel renderer's frame with the cursor on top.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/host.h"
#include "pixels/font.h"
#include "pixels/frame.h"

// The card's 9-dot cells: 720 dots a line, the widest picture.
constexpr int PICTURE_WIDTH = FRAME_COLUMNS * WIDE_CELL_DOTS;

struct crt_picture {
    uint16_t display_start = 0;
    int rows = ROWS_80X25;
    int cell_height = CELL_HEIGHT_80X25;
    int scan_offset = 0;  // scan lines of the top row hidden, below one cell
    bool blink_enabled = true;
    bool cursor_shown = false;  // a visible shape, in a cell on the screen
    int cursor_row = 0;         // on the screen, from 0
    int cursor_column = 0;
    int dots = WIDE_CELL_DOTS;
    bool line_graphics = true;
    int pel_panning = 0;  // dots the picture is moved left
    // Cells a row of `cells`: one more than the screen's while the panning
    // brings the next column in.
    int columns = FRAME_COLUMNS;
    DisplayColour colours[DISPLAY_COLOURS];
    // The fonts the program loaded, for attribute bit 3 clear and set (the
    // same one twice for 256 characters); null: the ROM font.
    std::shared_ptr<const vga_font> fonts[2];
    uint32_t card_changes = 0;
    std::vector<uint8_t> cells;  // character, attribute pairs: rows + 1 rows from the top

    int height() const { return rows * cell_height; }
    int width() const { return FRAME_COLUMNS * dots; }
    bool operator==(const crt_picture& other) const;
    bool operator!=(const crt_picture& other) const { return !(*this == other); }
};

crt_picture capture_picture(const Display& display);

// The ROM fonts the hosts draw the card's text in when the program loaded
// none: 8x16 and 8x8 loaded at start, the EGA's 8x14 the first time a
// program asks for it (the 8x16 standing in when it is missing).
class RomFonts {
public:
    // False with a one-line problem naming the package when a font is missing.
    bool load(std::string& problem);
    // The font of a cell height; a height no ROM font has gets the nearest.
    const vga_font& for_height(int cell_height) const;

private:
    vga_font tall_;   // 8x16 cells, for 80x25
    vga_font short_;  // 8x8 cells, for 80x50
    mutable std::unique_ptr<vga_font> ega_;
};

// What the card draws the picture's cells with, besides the cells: its dots,
// line graphics, blink, and attribute bit 3 passed to the palette.
void take_card_drawing(const crt_picture& picture, frame_request& request);

// The font the picture's cells are drawn in: the program's sets, else
// `rom_font`; two sets that differ are joined into `joined`, whose glyphs
// 256-511 are the set of attribute bit 3.
const vga_font& picture_font(const crt_picture& picture, const vga_font& rom_font,
                             std::unique_ptr<vga_font>& joined);

// The sixteen colours the picture is shown in, 0-255 a channel.
void picture_colours(const crt_picture& picture, uint8_t (&rgb)[DISPLAY_COLOURS][3]);

// True when a cell on the screen blinks: only then must the blink timer run.
bool shows_blinking_cells(const crt_picture& picture);

// Writes picture.height() lines of picture.width() colour indexes (0-15),
// in the program's fonts or else `rom_font`. `characters_on` and
// `cursor_on` are the two blink phases.
void paint_crt_picture(const crt_picture& picture, const vga_font& rom_font, bool characters_on,
                       bool cursor_on, uint8_t* pixels);
