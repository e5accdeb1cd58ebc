// Showing one picture: loading, the status panel, the key loop, hardware
// scrolling and the movable panels.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/text_mode.h"
#include "formats/text_picture.h"

// Program-wide state the viewer owns; the shell sets it up at start-up and
// each picture's viewing reads and changes it.
extern uint8_t* file_buffer;     // null when it could not be reserved
extern uint16_t scroll_speed;    // Cheap: scan lines per retrace; Good: ms per scan line
extern uint8_t fifty_line_mode;  // 1 while the display shows 80x50

constexpr int STATUS_PANEL_COLUMNS = 47;
constexpr int STATUS_PANEL_ROWS = 12;
constexpr int PANEL_BACKING_COLUMNS = 57;
constexpr int PANEL_BACKING_ROWS = 12;

extern uint8_t status_panel[STATUS_PANEL_COLUMNS * STATUS_PANEL_ROWS * CELL_BYTES];
extern uint8_t panel_backing[PANEL_BACKING_COLUMNS * PANEL_BACKING_ROWS * CELL_BYTES];
// The picture on show asks for iCE colours (attribute bit 7 a bright
// background): blink stays off while it is shown, also across a change of
// the row count, which would turn it on again.
extern bool picture_ice_colours;
// What else the picture on show asks of the card: its dots a character (0:
// the card's own 9), a ROM font of other cells than the mode's (0: the
// mode's own), and the palette and font a picture of another format
// carries. Set up after every mode set while it is shown, and put back
// after it.
struct picture_card_settings {
    int dots = 0;
    int font_height = 0;
    bool has_palette = false;
    picture_palette palette;
    bool has_font = false;
    picture_font font;
};
extern picture_card_settings picture_card;

// What view_file returns: whether the file walk goes on.
constexpr int16_t VIEW_NEXT_FILE = 0;   // Enter, or the file could not be opened
constexpr int16_t VIEW_WALK_ENDED = 1;  // Esc
// A read of the file failed (the extended error says why): the walk goes on.
constexpr int16_t VIEW_NOT_READ = 2;

// The file specification that stands for standard input, and the name the
// status panel gives it.
constexpr const char* STANDARD_INPUT_SPECIFICATION = "-";
constexpr const char* STANDARD_INPUT_NAME = "(stdin)";
bool is_standard_input(const char* specification);

// Sets the text mode of the row count fifty_line_mode names, for pictures.
// A mode set shows the hardware cursor again, as the card's mode table has
// it; over a picture it would stand on the picture's cells, so it is hidden
// again here, the one place the row count of the pictures is set.
void set_picture_mode();

// Shows the picture at `path` (standard input for "-"; opened as given; the status panel shows the
// part after the last '/'). VIEW_WALK_ENDED when the user left with Esc,
// VIEW_NOT_READ when a read of the file failed, else VIEW_NEXT_FILE.
int16_t view_file(const char* path);

// The key loop's reading of a key: a 0 is replaced by the extended code
// after it, and the result upper-cased and taken as a byte, so a letter and
// the extended key of its value act alike. Over a picture wider than the
// screen the Left and Right arrows move it sideways instead: they come as
// KEY_PAN_LEFT and KEY_PAN_RIGHT, which no byte gives (so M still switches
// the row count there, and K does nothing).
constexpr int KEY_PAN_FLAG = 0x100;  // above every byte
constexpr int KEY_PAN_LEFT = KEY_PAN_FLAG | SCAN_LEFT;
constexpr int KEY_PAN_RIGHT = KEY_PAN_FLAG | SCAN_RIGHT;
int read_folded_key();

void help_overlay(int16_t top_offset);
void status_overlay(int16_t top_offset);

void reset_viewer_state();
