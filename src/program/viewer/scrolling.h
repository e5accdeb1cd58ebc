// The viewer's scrolling keys: moving the display start over the 200-row
// page by rows and ten-row pages, smoothly with the preset row scan in the
// Cheap and Good methods; over a picture wider than the screen, sideways by
// columns, smoothly with the pel panning; and the speed, row-count and "1"
// keys.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/vga.h"
#include "formats/ansi.h"
#include "machine/text_mode.h"

// Cells of one page row: the page is laid out as text memory is.
constexpr int16_t ROW_CELLS = SCREEN_COLUMNS;
static_assert(PAGE_COLUMNS == SCREEN_COLUMNS && PAGE_ROW_BYTES == ROW_BYTES);
// The highest display start: the last 25 rows of the page. The bounds count
// 25 rows as one screen in 80x50 too.
constexpr int16_t HIGHEST_TOP_OFFSET = (PAGE_ROWS - ROWS_80X25) * ROW_CELLS;

// The page as text memory holds it. ANSI pictures and any picture no wider
// than the screen lie in rows of 80 cells, 200 of them. A wider picture's
// rows are as long as the picture in memory (the CRT controller's row
// length: an even count, at most what its offset register holds), and there
// are as many of them as leave a screen of 25 rows below the last top row
// inside display memory, so that 80x50 never shows the page's start again
// under its end.
struct page_layout {
    int16_t row_cells = ROW_CELLS;  // cells from one row's start to the next
    int16_t columns = ROW_CELLS;    // the picture's columns each row holds
    int32_t rows = PAGE_ROWS;
};
constexpr int16_t MOST_ROW_CELLS = 510;  // the offset register's 255 words
constexpr int32_t TEXT_MEMORY_CELLS = static_cast<int32_t>(TEXT_MEMORY_BYTES / CELL_BYTES);
// Program-wide: the page of the picture on show.
extern page_layout picture_page;
// The page for a picture `columns` wide.
page_layout lay_out_page(int columns);
bool page_is_wide(const page_layout& page);
size_t page_bytes(const page_layout& page);

// Where a display start stands in the page: its row, and the column at the
// screen's left edge.
int16_t top_row(int16_t top_offset);
int16_t left_column(int16_t top_offset);

// Cheap: scan lines per retrace; Good: milliseconds per scan line.
constexpr uint16_t CHEAP_SMALLEST_STEP = 1;
constexpr uint16_t CHEAP_LARGEST_STEP = 15;
constexpr uint16_t GOOD_SHORTEST_DELAY = 1;
constexpr uint16_t GOOD_LONGEST_DELAY = 50;

// Start values of scroll_speed for the two smooth methods: scan lines a
// retrace for Cheap, milliseconds a scan line for Good; 0 for the others.
constexpr uint16_t CHEAP_SCROLL_SPEED = 1;
constexpr uint16_t GOOD_SCROLL_SPEED = 6;
uint16_t start_scroll_speed(uint8_t vga_type);

// Each takes the key loop's display start (in cells) and, where the bound
// needs it, the picture's line count; a key at a bound does nothing.
void scroll_down(int16_t& top_offset, int16_t line_count);
void scroll_up(int16_t& top_offset);
void page_down(int16_t& top_offset, int16_t line_count);
void page_up(int16_t& top_offset);
// Left and Right over a picture wider than the screen: a column sideways,
// a dot at a time with the pel panning in the smooth methods.
void pan_left(int16_t& top_offset);
void pan_right(int16_t& top_offset);
// Home and End: the picture's first screen and its last, in the columns shown.
void first_screen(int16_t& top_offset);
void last_screen(int16_t& top_offset, int16_t line_count);

// "+" and "-": a larger and a smaller scroll_speed in the method chosen.
void speed_up();
void slow_down();
// V: the next smooth-scroll method, Good, Cheap, None and Good again, for
// this run only; the speed starts again at the method's start value.
void cycle_scroll_method();
// M: 80x25 and 80x50 in turn, the cursor hidden.
void toggle_row_count();
// "1": vga_type in decimal on standard output.
void print_vga_type();
