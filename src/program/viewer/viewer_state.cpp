// The viewer's program-wide variables, defined once, and the author code's
// rules for what a picture without one leaves in the current one.
#include "program/viewer/viewer_state.h"

#include <cstring>

#include "console/console.h"

uint8_t* file_buffer = nullptr;
uint16_t scroll_speed = 0;
uint8_t fifty_line_mode = 0;
uint8_t status_panel[STATUS_PANEL_COLUMNS * STATUS_PANEL_ROWS * CELL_BYTES];
// Row i of the open panel lies at row i here, PANEL_BACKING_COLUMNS cells a
// row whatever the panel's width, so either panel fits without arithmetic
// on its size.
uint8_t panel_backing[PANEL_BACKING_COLUMNS * PANEL_BACKING_ROWS * CELL_BYTES];
author_code_fields current_author_code = {};

bool read_author_code(const uint8_t* data, uint16_t n)
{
    if (find_author_code(data, n, current_author_code)) return true;
    take_no_author_code();
    return false;
}

void take_no_author_code()
{
    // The texts are replaced whole (zero-filled past their end); start_mode
    // and ansimation are not touched.
    std::memset(current_author_code.author, 0, sizeof current_author_code.author);
    std::memcpy(current_author_code.author, AUTHOR_NOT_IN_ANSI, sizeof AUTHOR_NOT_IN_ANSI);
    std::memset(current_author_code.description, 0, sizeof current_author_code.description);
}

void set_picture_mode()
{
    set_text_mode(fifty_line_mode != 0 ? TEXT_MODE_80X50 : TEXT_MODE_80X25);
    set_cursor_shape(CURSOR_HIDDEN);
}

void reset_author_code_state() { current_author_code = author_code_fields{}; }

void reset_viewer_state()
{
    // The far heap itself is emptied with the console; only the pointer is ours.
    file_buffer = nullptr;
    scroll_speed = 0;
    fifty_line_mode = 0;
    std::memset(status_panel, 0, sizeof status_panel);
    std::memset(panel_backing, 0, sizeof panel_backing);
}
