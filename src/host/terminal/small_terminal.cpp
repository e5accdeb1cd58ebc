/*
 * Picks which rows of the emulated screen a short terminal shows, following the direction the
 * display last moved, and writes the too-small notice over a frame's last row. Call follow with
 * each new screen before asking first_row, which uses the row count follow recorded.
 */
#include "host/terminal/small_terminal.h"

#include <algorithm>

namespace {
constexpr uint8_t NOTICE_FOREGROUND = 0;  // black
constexpr uint8_t NOTICE_BACKGROUND = 7;  // grey
}  // namespace

void ScreenWindow::follow(const Screen& screen)
{
    // A new row count is a new screen: it starts from its top.
    if (screen.rows != last_rows_) {
        moved_down_ = false;
    } else if (screen.display_start != last_display_start_) {
        // An unchanged start keeps the last direction, so a still picture stays where paging left
        // it.
        moved_down_ = screen.display_start > last_display_start_;
    }
    last_rows_ = screen.rows;
    last_display_start_ = screen.display_start;
}

int ScreenWindow::first_row(int terminal_rows) const
{
    // For example, 50 rows on a 24-row terminal after moving down starts at row 26; max gives 0
    // when the terminal is taller.
    return moved_down_ ? std::max(0, last_rows_ - terminal_rows) : 0;
}

bool terminal_too_small(const Screen& screen, int terminal_rows, int terminal_columns)
{
    return terminal_rows < screen.rows || terminal_columns < SCREEN_COLUMNS;
}

std::string small_terminal_notice(const Screen& screen, int terminal_rows, int terminal_columns)
{
    return "Terminal " + std::to_string(terminal_columns) + "x" + std::to_string(terminal_rows) +
           " is smaller than the " + std::to_string(SCREEN_COLUMNS) + "x" +
           std::to_string(screen.rows) + " screen";
}

void overlay_notice(Frame& frame, const std::string& text)
{
    if (frame.rows == 0) return;
    int row = frame.rows - 1;
    for (int column = 0; column < frame.columns; ++column) {
        TerminalCell& cell = frame.cells[static_cast<size_t>(row) * frame.columns + column];
        size_t index = static_cast<size_t>(column);
        // Text beyond the frame's width is cut; shorter text is padded with blanks.
        cell.character = static_cast<uint8_t>(index < text.size() ? text[index] : ' ');
        cell.foreground = NOTICE_FOREGROUND;
        cell.background = NOTICE_BACKGROUND;
    }
}
