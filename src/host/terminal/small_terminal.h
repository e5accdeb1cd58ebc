// A terminal smaller than the emulated screen: which of the screen's rows it
// shows, and the notice that tells the user so.
//
// Terminals often open at 80x24, one row short of the screen, and an 80x50
// screen rarely fits at all. Rather than lose the bottom rows, the terminal
// follows the picture: while the display has last moved down it shows the
// screen's lowest rows, while it has last moved up (or has not moved since
// the screen was set up) its top rows. So paging to the end of a picture
// shows its last row, and paging back shows the first.
#pragma once

#include <cstdint>
#include <string>

#include "host/terminal/frame.h"

// How long the notice stays on the terminal's last row.
constexpr uint64_t SMALL_TERMINAL_NOTICE_MS = 2000;

class ScreenWindow {
public:
    // The screen as it is now: how the display has moved since the last.
    void follow(const Screen& screen);
    // The first of the screen's rows to show on a terminal `terminal_rows` high.
    int first_row(int terminal_rows) const;

private:
    int last_display_start_ = 0;
    int last_rows_ = 0;
    bool moved_down_ = false;
};

bool terminal_too_small(const Screen& screen, int terminal_rows, int terminal_columns);

// What the notice says, e.g. "Terminal 80x24 is smaller than the 80x25 screen".
std::string small_terminal_notice(const Screen& screen, int terminal_rows, int terminal_columns);

// Writes `text` over the frame's last row, cut to its width, in black on
// grey like the screens' own notices.
void overlay_notice(Frame& frame, const std::string& text);
