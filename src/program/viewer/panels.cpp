// The help and status panels: drawn straight into text memory over the rows
// on the screen, moved with the arrow keys, and the covered cells put back
// after every key, so the picture under a panel is never lost.
#include "program/viewer/panels.h"

#include <cstddef>

#include "console/console.h"
#include "console/dos.h"
#include "console/vga.h"
#include "program/screens/screens.h"
#include "program/viewer/viewer_state.h"

namespace {

constexpr size_t BACKING_ROW_BYTES = PANEL_BACKING_COLUMNS * CELL_BYTES;

// Each opening starts here, whatever place the panel had before.
constexpr int START_COLUMN = 10;
constexpr int START_ROW = 3;

constexpr int HELP_PANEL_COLUMNS = 57;
constexpr int HELP_PANEL_ROWS = 10;
// The bottom row stays on the screen's 25th row, in 80x50 too; the help
// panel stops one column short of the screen's right edge.
constexpr int HELP_COLUMN_LIMIT = 22;
constexpr int HELP_ROW_LIMIT = 15;
constexpr int STATUS_COLUMN_LIMIT = 33;
constexpr int STATUS_ROW_LIMIT = 13;

// The panels take raw key codes: the arrows' scan codes are also the
// capitals H, P, K and M, which therefore move a panel too.
constexpr int KEY_PANEL_UP = SCAN_UP;
constexpr int KEY_PANEL_DOWN = SCAN_DOWN;
constexpr int KEY_PANEL_LEFT = SCAN_LEFT;
constexpr int KEY_PANEL_RIGHT = SCAN_RIGHT;

struct panel_shape {
    const uint8_t* source;
    size_t source_row_bytes;
    int columns;
    int rows;
    int column_limit;
    int row_limit;
};

const panel_shape help_panel = {help_screen,     ROW_BYTES,         HELP_PANEL_COLUMNS,
                                HELP_PANEL_ROWS, HELP_COLUMN_LIMIT, HELP_ROW_LIMIT};
const panel_shape status_panel_shape = {status_panel,         STATUS_PANEL_COLUMNS* CELL_BYTES,
                                        STATUS_PANEL_COLUMNS, STATUS_PANEL_ROWS,
                                        STATUS_COLUMN_LIMIT,  STATUS_ROW_LIMIT};

static_assert(HELP_PANEL_COLUMNS <= PANEL_BACKING_COLUMNS && HELP_PANEL_ROWS <= PANEL_BACKING_ROWS);
static_assert(STATUS_PANEL_COLUMNS <= PANEL_BACKING_COLUMNS &&
              STATUS_PANEL_ROWS <= PANEL_BACKING_ROWS);

// With the display start held at or below HIGHEST_TOP_OFFSET, a panel at
// its limits still ends inside the page. A wide page's rows keep a screen
// below its last top row and 80 columns right of its last left column
// (lay_out_page), so a panel there ends inside display memory too.
constexpr bool fits_in_page(int columns, int rows, int column_limit, int row_limit)
{
    return HIGHEST_TOP_OFFSET * CELL_BYTES + (row_limit + rows - 1) * ROW_BYTES +
               (column_limit + columns) * CELL_BYTES <=
           PAGE_BYTES;
}
static_assert(fits_in_page(HELP_PANEL_COLUMNS, HELP_PANEL_ROWS, HELP_COLUMN_LIMIT, HELP_ROW_LIMIT));
static_assert(fits_in_page(STATUS_PANEL_COLUMNS, STATUS_PANEL_ROWS, STATUS_COLUMN_LIMIT,
                           STATUS_ROW_LIMIT));

// Where the screen lies in text memory: its first cell, where the display
// starts, and the bytes from one screen row to the next, a page row apart
// however long the page's rows.
struct screen_place {
    uint8_t* first_cell;
    size_t row_bytes;
};

screen_place screen_in(const page_layout& page, int16_t top_offset)
{
    return {text_memory() + static_cast<size_t>(top_offset) * CELL_BYTES,
            static_cast<size_t>(page.row_cells) * CELL_BYTES};
}

uint8_t* screen_cell(const screen_place& screen, int column, int row)
{
    return screen.first_cell + static_cast<size_t>(row) * screen.row_bytes +
           static_cast<size_t>(column) * CELL_BYTES;
}

void draw_panel(const panel_shape& panel, int column, int row, const screen_place& screen)
{
    for (int i = 0; i < panel.rows; ++i) {
        far_copy(screen_cell(screen, column, row + i), panel.source + i * panel.source_row_bytes,
                 static_cast<size_t>(panel.columns) * CELL_BYTES);
    }
}

void save_under_panel(const panel_shape& panel, int column, int row, const screen_place& screen)
{
    for (int i = 0; i < panel.rows; ++i) {
        far_copy(panel_backing + i * BACKING_ROW_BYTES, screen_cell(screen, column, row + i),
                 static_cast<size_t>(panel.columns) * CELL_BYTES);
    }
}

void restore_under_panel(const panel_shape& panel, int column, int row, const screen_place& screen)
{
    for (int i = 0; i < panel.rows; ++i) {
        far_copy(screen_cell(screen, column, row + i), panel_backing + i * BACKING_ROW_BYTES,
                 static_cast<size_t>(panel.columns) * CELL_BYTES);
    }
}

void move_panel(const panel_shape& panel, int key, int& column, int& row)
{
    if (key == KEY_PANEL_UP && row > 0) --row;
    if (key == KEY_PANEL_DOWN && row < panel.row_limit) ++row;
    if (key == KEY_PANEL_LEFT && column > 0) --column;
    if (key == KEY_PANEL_RIGHT && column < panel.column_limit) ++column;
}

// The panel stays up while a key is awaited; the old cells go back right
// after a retrace starts and the next pass draws the panel at once, so a
// move never shows a half-drawn frame.
void run_panel(const panel_shape& panel, const page_layout& page, int16_t top_offset)
{
    const screen_place screen = screen_in(page, top_offset);
    int column = START_COLUMN;
    int row = START_ROW;
    int key = 0;
    while (key != KEY_ESC) {
        save_under_panel(panel, column, row, screen);
        draw_panel(panel, column, row, screen);
        key = read_key();
        wait_retrace();
        restore_under_panel(panel, column, row, screen);
        move_panel(panel, key, column, row);
    }
}

}  // namespace

void help_overlay(const page_layout& page, int16_t top_offset)
{
    run_panel(help_panel, page, top_offset);
}

void status_overlay(const page_layout& page, int16_t top_offset)
{
    run_panel(status_panel_shape, page, top_offset);
}
