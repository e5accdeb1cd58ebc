// The program-wide state the viewer owns: the shell sets it up at start-up,
// each picture's viewing reads and changes it, and it lasts the whole run.
// What belongs to one picture is in that picture's record (picture_view.h).
#pragma once

#include <cstdint>

#include "machine/text_mode.h"
#include "formats/author_code.h"

extern uint8_t* file_buffer;     // null when it could not be reserved
extern uint16_t scroll_speed;    // Cheap: scan lines per retrace; Good: ms per scan line
extern uint8_t fifty_line_mode;  // 1 while the display shows 80x50

constexpr int STATUS_PANEL_COLUMNS = 47;
constexpr int STATUS_PANEL_ROWS = 12;
constexpr int PANEL_BACKING_COLUMNS = 57;
constexpr int PANEL_BACKING_ROWS = 12;

extern uint8_t status_panel[STATUS_PANEL_COLUMNS * STATUS_PANEL_ROWS * CELL_BYTES];
extern uint8_t panel_backing[PANEL_BACKING_COLUMNS * PANEL_BACKING_ROWS * CELL_BYTES];

// The current author code, filled again for every picture shown. Each text
// is the 30 bytes of its field and a last byte that is always 0. All zero
// at start.
extern author_code_fields current_author_code;

// Looks for the record at the end of data[0 .. n) and fills
// current_author_code. Recognised when n >= 63 and data[n - 63] is 0x1A
// (nothing else is tested): all four fields are copied, the texts whole
// (30 bytes each, whatever follows a NUL). Otherwise author becomes
// "* Not in Ansi *", description becomes empty, and start_mode and
// ansimation keep their values. Data shorter than 63 bytes has no record and
// no byte of it is read. Returns whether a record was recognised.
bool read_author_code(const uint8_t* data, uint16_t n);

// What read_author_code does to current_author_code when no record is
// there: author "* Not in Ansi *", description empty, the rest kept.
void take_no_author_code();

// Sets the text mode of the row count fifty_line_mode names, for pictures.
// A mode set shows the hardware cursor again, as the card's mode table has
// it; over a picture it would stand on the picture's cells, so it is hidden
// again here, the one place the row count of the pictures is set.
void set_picture_mode();

// Puts current_author_code back to all zero, as at program start.
void reset_author_code_state();
// The rest back to its start values.
void reset_viewer_state();
