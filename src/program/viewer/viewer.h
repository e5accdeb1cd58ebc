// Showing one picture: loading, the status panel, the key loop, hardware
// scrolling and the movable panels.
#pragma once

#include <cstdint>

constexpr int STATUS_PANEL_COLUMNS = 47;
constexpr int STATUS_PANEL_ROWS = 12;
constexpr int PANEL_BACKING_COLUMNS = 57;
constexpr int PANEL_BACKING_ROWS = 12;

extern uint8_t status_panel[STATUS_PANEL_COLUMNS * STATUS_PANEL_ROWS * 2];
extern uint8_t panel_backing[PANEL_BACKING_COLUMNS * PANEL_BACKING_ROWS * 2];
// The picture on show asks for iCE colours (attribute bit 7 a bright
// background): blink stays off while it is shown, also across a change of
// the row count, which would turn it on again.
extern bool picture_ice_colours;

// The file specification that stands for standard input, and the name the
// status panel gives it.
constexpr const char* STANDARD_INPUT_SPECIFICATION = "-";
constexpr const char* STANDARD_INPUT_NAME = "(stdin)";
bool is_standard_input(const char* specification);

// Shows the picture at `path` (standard input for "-") (opened as given; the status panel shows the
// part after the last '/'). 1 when the user left with Esc, else 0.
int16_t view_file(const char* path);

void help_overlay(int16_t top_offset);
void status_overlay(int16_t top_offset);
void draw_help_panel(int column, int row, int16_t top_offset);
void draw_status_panel(int column, int row, int16_t top_offset);

void reset_viewer_state();
