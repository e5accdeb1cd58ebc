// The viewer's scrolling keys: moving the display start over the 200-row
// page by rows and ten-row pages, smoothly with the preset row scan in the
// Cheap and Good methods, and the speed, row-count and "1" keys.
#pragma once

#include <cstdint>

#include "console/vga.h"
#include "formats/ansi.h"

// Cells of one page row: the page is laid out as text memory is.
constexpr int16_t ROW_CELLS = SCREEN_COLUMNS;
static_assert(PAGE_COLUMNS == SCREEN_COLUMNS && PAGE_ROW_BYTES == ROW_BYTES);
// The highest display start: the last 25 rows of the page. The bounds count
// 25 rows as one screen in 80x50 too.
constexpr int16_t HIGHEST_TOP_OFFSET = (PAGE_ROWS - ROWS_80X25) * ROW_CELLS;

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
// Home and End: the picture's first screen and its last.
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
