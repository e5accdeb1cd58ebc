/*
 * Turns a Display into a Screen snapshot, then into a Frame cut to a terminal's size.
 * capture_screen reads the cells with the row scan and panning rounded to whole rows and columns,
 * and places the cursor relative to the adjusted display start. compose_frame crops from first_row
 * and sets each cell's colours through terminal_cell. shows_blinking and is_blank also go through
 * terminal_cell, so they judge a cell exactly as a frame would draw it.
 */
#include "host/terminal/frame.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint8_t FOREGROUND_MASK = 0x0F;
constexpr uint8_t BACKGROUND_MASK = 0x07;
constexpr uint8_t BRIGHT_BACKGROUND_MASK = 0x0F;
constexpr int BACKGROUND_SHIFT = 4;
constexpr uint8_t BLINK_BIT = 0x80;
constexpr uint8_t BLACK = 0;

bool empty_glyph(uint8_t character)
{
    return character == ' ' || character == 0x00 || character == 0xFF;
}

// Rows the picture has moved up by the preset row scan, to the nearest row.
int rounded_scan_rows(const Display& display)
{
    // The max keeps a zero cell height from dividing by zero. With 16-line cells, a row scan of 8
    // gives (8+8)/16 = 1 row, and 7 gives 15/16 = 0.
    int height = std::max(display.cell_height, 1);
    return (display.preset_row_scan + height / 2) / height;
}

// Columns the picture has moved left by the panning, to the nearest column.
int rounded_panning_columns(const Display& display)
{
    // A shift of half a character or more counts as one column. With 9-dot characters, a panning
    // of 5 gives 10 >= 9, so 1; a panning of 4 gives 8, so 0.
    return display.pel_panning * 2 >= std::max(display.dots, 1) ? 1 : 0;
}

TerminalPalette palette_of(const Display& display)
{
    Rgb colours[TERMINAL_COLOURS];
    std::copy(display.colours.begin(), display.colours.end(), colours);
    const TerminalPalette& standard = standard_palette();
    // A palette equal to the standard one is returned as that palette itself instead of being
    // built anew.
    bool is_standard = std::equal(std::begin(colours), std::end(colours), standard.colours);
    return is_standard ? standard : terminal_palette(colours);
}

}  // namespace

Screen capture_screen(const Display& display)
{
    Screen screen;
    int shift = rounded_scan_rows(display);
    int panned = rounded_panning_columns(display);
    screen.rows = display.rows;
    screen.row_cells = std::max(display.row_cells, 1);
    // With 80 cells per row, one row of scan and one column of panning move the start by 81 cells.
    screen.display_start = display.display_start + shift * screen.row_cells + panned;
    screen.palette = palette_of(display);
    screen.cells.resize(static_cast<size_t>(screen.rows) * SCREEN_COLUMNS);
    for (int row = 0; row < screen.rows; ++row)
        for (int column = 0; column < SCREEN_COLUMNS; ++column)
            screen.cells[row * SCREEN_COLUMNS + column] = {
                display.character_at(row + shift, column + panned),
                display.attribute_at(row + shift, column + panned)};
    // The console cursor counts from 1 and is measured from the adjusted start. A negative offset
    // means the cursor sits above the captured picture, so its row and column become -1.
    int cursor_offset = (display.cursor_row - 1) * SCREEN_COLUMNS + (display.cursor_column - 1) -
                        screen.display_start;
    screen.cursor_visible = display.cursor_shape != 0;
    screen.cursor_row = cursor_offset >= 0 ? cursor_offset / SCREEN_COLUMNS : -1;
    screen.cursor_column = cursor_offset >= 0 ? cursor_offset % SCREEN_COLUMNS : -1;
    screen.console_cursor_row = display.cursor_row;
    screen.blink_enabled = display.blink_enabled;
    return screen;
}

TerminalCell terminal_cell(VgaCell cell, bool blink_on, bool blink_enabled)
{
    TerminalCell shown;
    shown.character = cell.character;
    shown.foreground = cell.attribute & FOREGROUND_MASK;
    if (!blink_enabled) {
        // Bit 7 stays in the background here, so attribute 9Eh gives background 9. With blink
        // enabled, the same attribute gives background 1 and a blinking foreground.
        shown.background = (cell.attribute >> BACKGROUND_SHIFT) & BRIGHT_BACKGROUND_MASK;
        return shown;
    }
    shown.background = (cell.attribute >> BACKGROUND_SHIFT) & BACKGROUND_MASK;
    // The VGA hides a blinking character by drawing it in its background.
    if ((cell.attribute & BLINK_BIT) && !blink_on) shown.foreground = shown.background;
    return shown;
}

Frame compose_frame(const Screen& screen, bool blink_on, int terminal_rows, int terminal_columns,
                    int first_row)
{
    Frame frame;
    // The clamp and the max(0, ...) calls keep the crop non-negative when first_row is past the
    // end or the terminal size is zero or negative.
    first_row = std::clamp(first_row, 0, screen.rows);
    frame.rows = std::max(0, std::min(screen.rows - first_row, terminal_rows));
    frame.columns = std::max(0, std::min(SCREEN_COLUMNS, terminal_columns));
    frame.display_start = screen.display_start + first_row * screen.row_cells;
    frame.row_cells = screen.row_cells;
    frame.palette = screen.palette;
    frame.cells.reserve(static_cast<size_t>(frame.rows) * frame.columns);
    for (int row = 0; row < frame.rows; ++row)
        for (int column = 0; column < frame.columns; ++column)
            frame.cells.push_back(
                terminal_cell(screen.at(first_row + row, column), blink_on, screen.blink_enabled));
    frame.cursor_row = screen.cursor_row - first_row;
    frame.cursor_column = screen.cursor_column;
    // A cursor at row -1 fails the first_row test, so an off-screen cursor is never shown.
    frame.cursor_visible = screen.cursor_visible && screen.cursor_row >= first_row &&
                           frame.cursor_row < frame.rows && screen.cursor_column < frame.columns;
    return frame;
}

bool shows_blinking(const Screen& screen, int terminal_rows, int terminal_columns, int first_row)
{
    if (!screen.blink_enabled) return false;
    first_row = std::clamp(first_row, 0, screen.rows);
    int rows = first_row + std::min(screen.rows - first_row, terminal_rows);
    int columns = std::min(SCREEN_COLUMNS, terminal_columns);
    for (int row = first_row; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            VgaCell cell = screen.at(row, column);
            // Empty glyphs are skipped because hiding them changes only a foreground colour that
            // nothing draws. A cell counts as blinking when its two blink phases differ.
            if (!empty_glyph(cell.character) &&
                terminal_cell(cell, true, true) != terminal_cell(cell, false, true))
                return true;
        }
    return false;
}

bool is_blank(VgaCell cell, bool blink_enabled)
{
    // The blink phase cannot change the background, so passing true here does not matter. With
    // blink disabled, bit 7 gives background 8, so that cell is not blank.
    return empty_glyph(cell.character) &&
           terminal_cell(cell, true, blink_enabled).background == BLACK;
}
