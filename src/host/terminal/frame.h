// What the CRT shows, and what a terminal of a given size shows of it.
#pragma once

#include <cstdint>
#include <vector>

#include "console/host.h"
#include "host/terminal/colour.h"
#include "machine/text_mode.h"

// One cell as text memory holds it.
struct VgaCell {
    uint8_t character = ' ';
    uint8_t attribute = 0;
    bool operator==(const VgaCell& other) const
    {
        return character == other.character && attribute == other.attribute;
    }
};

// The rows on the CRT, read from a Display. A terminal moves by whole rows
// only, so the preset row scan is rounded to the nearest row: once the
// picture has moved half a cell or more, the next row is at the top; and the
// same for the panning, by whole columns. A terminal cannot take the card's
// font: each glyph is shown as its code-page-437 character.
struct Screen {
    int rows = 0;
    // The display start with the rounding applied: the cell offset in text
    // memory of the top-left cell.
    int display_start = 0;
    int row_cells = SCREEN_COLUMNS;  // cells from one row's start to the next in memory
    TerminalPalette palette = standard_palette();
    std::vector<VgaCell> cells;  // rows x SCREEN_COLUMNS
    bool cursor_visible = false;
    int cursor_row = 0;  // on the screen, from 0; may lie off it
    int cursor_column = 0;
    int console_cursor_row = 1;  // the console's cursor row, from 1
    bool blink_enabled = true;   // else attribute bit 7 is a bright background

    const VgaCell& at(int row, int column) const { return cells[row * SCREEN_COLUMNS + column]; }
};

Screen capture_screen(const Display& display);

// One cell as the terminal shows it: the glyph and its two colours (0-15),
// blinking already decided.
struct TerminalCell {
    uint8_t character = ' ';
    uint8_t foreground = 0;
    uint8_t background = 0;
    bool operator==(const TerminalCell& other) const
    {
        return character == other.character && foreground == other.foreground &&
               background == other.background;
    }
    bool operator!=(const TerminalCell& other) const { return !(*this == other); }
};

struct Frame {
    int rows = 0;
    int columns = 0;
    int display_start = 0;           // as Screen's: tells a scroll by whole rows
    int row_cells = SCREEN_COLUMNS;  // as Screen's
    TerminalPalette palette = standard_palette();
    std::vector<TerminalCell> cells;  // rows x columns
    bool cursor_visible = false;
    int cursor_row = 0;
    int cursor_column = 0;

    const TerminalCell& at(int row, int column) const { return cells[row * columns + column]; }
};

// The part of the screen that fits the terminal, at its top-left, from the
// screen's row `first_row` down. Blinking cells show their character only
// while `blink_on`; with blink disabled on the screen, nothing blinks and
// attribute bit 7 brightens the background.
Frame compose_frame(const Screen& screen, bool blink_on, int terminal_rows, int terminal_columns,
                    int first_row = 0);

// True when a blinking cell that the terminal shows would change between the
// two blink phases: only then does the blink timer need to run.
bool shows_blinking(const Screen& screen, int terminal_rows, int terminal_columns,
                    int first_row = 0);

// The cell as it looks in the given blink phase, on a screen where attribute
// bit 7 blinks (`blink_enabled`) or brightens the background.
TerminalCell terminal_cell(VgaCell cell, bool blink_on, bool blink_enabled);

// A cell that looks like the blank screen: an empty glyph on black.
bool is_blank(VgaCell cell, bool blink_enabled);
