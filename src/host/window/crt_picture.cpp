#include "host/window/crt_picture.h"

namespace {

constexpr uint8_t BLINK_BIT = 0x80;
constexpr uint8_t FOREGROUND_MASK = 0x0F;

// The BIOS's normal cursor: two scan lines near the foot of the cell (lines
// 13-14 of 16, 6-7 of 8).
struct cursor_lines {
    int first, last;
};
cursor_lines normal_cursor(int cell_height)
{
    constexpr int TALL_CELL = 16;
    constexpr cursor_lines TALL{13, 14}, SHORT{6, 7};
    return cell_height >= TALL_CELL ? TALL : SHORT;
}

// Rows a preset row scan of a cell or more moves the picture up. The program
// writes up to 15 also in 80x50, where a cell has 8 scan lines; the window
// shows such a value as the same number of scan lines up, so that a smooth
// step there still moves the picture by one line.
int rows_moved(const Display& display) { return display.preset_row_scan / display.cell_height; }

void place_cursor(const Display& display, int top_cell, crt_picture& picture)
{
    int offset = (display.cursor_row - 1) * FRAME_COLUMNS + (display.cursor_column - 1) - top_cell;
    picture.cursor_shown =
        display.cursor_shape != 0 && offset >= 0 && offset < (picture.rows + 1) * FRAME_COLUMNS;
    picture.cursor_row = offset >= 0 ? offset / FRAME_COLUMNS : 0;
    picture.cursor_column = offset >= 0 ? offset % FRAME_COLUMNS : 0;
}

}  // namespace

bool crt_picture::operator==(const crt_picture& other) const
{
    return display_start == other.display_start && rows == other.rows &&
           cell_height == other.cell_height && scan_offset == other.scan_offset &&
           blink_enabled == other.blink_enabled && cursor_shown == other.cursor_shown &&
           cursor_row == other.cursor_row && cursor_column == other.cursor_column &&
           cells == other.cells;
}

crt_picture capture_picture(const Display& display)
{
    crt_picture picture;
    picture.display_start = display.display_start;
    picture.rows = display.rows;
    picture.cell_height = display.cell_height > 0 ? display.cell_height : 16;
    int moved = rows_moved(display);
    picture.scan_offset = display.preset_row_scan % picture.cell_height;
    picture.blink_enabled = display.blink_enabled;
    // The row below the screen is read too: a preset row scan shows its top.
    picture.cells.resize(static_cast<size_t>(picture.rows + 1) * FRAME_COLUMNS * FRAME_CELL_BYTES);
    uint8_t* cell = picture.cells.data();
    for (int row = 0; row <= picture.rows; ++row)
        for (int column = 0; column < FRAME_COLUMNS; ++column) {
            *cell++ = display.character_at(row + moved, column);
            *cell++ = display.attribute_at(row + moved, column);
        }
    place_cursor(display, display.display_start + moved * FRAME_COLUMNS, picture);
    return picture;
}

bool shows_blinking_cells(const crt_picture& picture)
{
    if (!picture.blink_enabled) return false;
    int rows = picture.scan_offset > 0 ? picture.rows + 1 : picture.rows;
    for (int cell = 0; cell < rows * FRAME_COLUMNS; ++cell)
        if (picture.cells[cell * FRAME_CELL_BYTES + 1] & BLINK_BIT) return true;
    return false;
}

void draw_picture(const crt_picture& picture, const vga_font& font, bool characters_on,
                  bool cursor_on, uint8_t* pixels)
{
    frame_request request;
    request.cells = picture.cells.data();
    request.rows = picture.rows;
    request.scan_offset = picture.scan_offset;
    request.dots = WIDE_CELL_DOTS;
    request.blink_enabled = picture.blink_enabled;
    request.blink_visible = characters_on;
    render_frame(request, font, pixels);
    if (!picture.cursor_shown || !cursor_on) return;
    // The cursor takes the foreground colour of its cell, across all 9 dots.
    uint8_t attribute =
        picture
            .cells[(picture.cursor_row * FRAME_COLUMNS + picture.cursor_column) * FRAME_CELL_BYTES +
                   1];
    cursor_lines lines = normal_cursor(picture.cell_height);
    for (int line = lines.first; line <= lines.last; ++line) {
        int y = picture.cursor_row * picture.cell_height + line - picture.scan_offset;
        if (y < 0 || y >= picture.height()) continue;
        uint8_t* dot = pixels + static_cast<size_t>(y) * PICTURE_WIDTH +
                       picture.cursor_column * WIDE_CELL_DOTS;
        for (int x = 0; x < WIDE_CELL_DOTS; ++x) dot[x] = attribute & FOREGROUND_MASK;
    }
}
