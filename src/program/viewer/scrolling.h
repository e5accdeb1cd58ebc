// The viewer's scrolling keys: moving the display start over the 200-row
// page by rows and ten-row pages, smoothly with the preset row scan in the
// Cheap and Good methods; over a picture wider than the screen, sideways by
// columns, smoothly with the pel panning; the speed, row-count and "1"
// keys; and the reading of a key that tells the sideways keys apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "console/vga.h"
#include "program/viewer/picture_view.h"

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

// Each takes the page the picture is laid out in, the key loop's display
// start (in cells) and, where the bound needs it, the picture's line count;
// a key at a bound does nothing.
void scroll_down(const page_layout& page, int16_t& top_offset, int16_t line_count);
void scroll_up(const page_layout& page, int16_t& top_offset);
void page_down(const page_layout& page, int16_t& top_offset, int16_t line_count);
void page_up(const page_layout& page, int16_t& top_offset);
// Left and Right over a picture wider than the screen: a column sideways,
// a dot at a time with the pel panning in the smooth methods.
void pan_left(const page_layout& page, int16_t& top_offset);
void pan_right(const page_layout& page, int16_t& top_offset);
// Home and End: the picture's first screen and its last, in the columns shown.
void first_screen(const page_layout& page, int16_t& top_offset);
void last_screen(const page_layout& page, int16_t& top_offset, int16_t line_count);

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

// The key loop's reading of a key: a 0 is replaced by the extended code
// after it, and the result upper-cased and taken as a byte, so a letter and
// the extended key of its value act alike. Over a picture wider than the
// screen (`page`) the Left and Right arrows move it sideways instead: they
// come as KEY_PAN_LEFT and KEY_PAN_RIGHT, which no byte gives (so M still
// switches the row count there, and K does nothing).
constexpr int KEY_PAN_FLAG = 0x100;  // above every byte
constexpr int KEY_PAN_LEFT = KEY_PAN_FLAG | SCAN_LEFT;
constexpr int KEY_PAN_RIGHT = KEY_PAN_FLAG | SCAN_RIGHT;
int read_folded_key(const page_layout& page);

// For loops that go on between keys: a key typed meanwhile, read as
// read_folded_key reads it, or NO_KEY.
constexpr int NO_KEY = -1;
int typed_key(const page_layout& page);
