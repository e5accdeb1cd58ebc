// Pictures taller than the page: their rows (of 80 cells, or of a wide
// page's length) lie in extended memory, and the picture's page holds a
// window of as many of them as the page has rows (its page_layout). When the
// display start nears an edge of the page while the picture goes on beyond
// it, the window is copied anew around the screen's top row and the display
// start moves with it, before the frame is shown: the screen shows the same
// rows, and the scrolling code keeps counting within the page.
//
// Nothing here knows what the rows were made from: a reader fills the block
// through move_rows_in, and the viewer shows it.
#pragma once

#include <cstdint>

#include "program/viewer/picture_view.h"

// The view's block (view.tall) of `rows` rows in its page's layout, every
// cell 00h on 00h (cleared through `scratch`, a conventional buffer of a
// page's bytes, all zero). False when extended memory has no room for it.
bool open_tall_picture(picture_view& view, int32_t rows, const uint8_t* scratch);
void close_tall_picture(picture_view& view);

// Rows [first, first + count) of the block to and from conventional memory.
void move_rows_in(const picture_view& view, int32_t first, int32_t count, const uint8_t* from);
void move_rows_out(const picture_view& view, int32_t first, int32_t count, uint8_t* to);

// Copies the window from picture row `first_row` into the view's page;
// page rows past the picture's end are cleared.
void show_rows_from(picture_view& view, int32_t first_row);

// Near an edge of the page, with more picture beyond it, the window moves
// so that the screen's top row lies in the middle of the page, and
// top_offset (in cells) with it. No block: nothing to do.
void follow_display_start(picture_view& view, int16_t& top_offset);

// Home and End: the window at the picture's first rows, or its last ones.
void show_first_rows(picture_view& view);
void show_last_rows(picture_view& view);

// The line count as the page sees it: rows from the window's first row, no
// more than the page holds.
int16_t line_count_in_page(const picture_view& view, int32_t line_count);
