// A terminal shorter than the screen follows the picture's last move, and
// the frame it is given starts at that row.
#include "host/terminal/small_terminal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Screen screen_at(int top_row, int rows = 25)
{
    Screen screen;
    screen.rows = rows;
    screen.display_start = top_row * SCREEN_COLUMNS;
    screen.cells.resize(static_cast<size_t>(rows) * SCREEN_COLUMNS);
    for (int row = 0; row < rows; ++row)
        screen.cells[static_cast<size_t>(row) * SCREEN_COLUMNS].character =
            static_cast<uint8_t>('A' + row % 26);
    return screen;
}

TEST(ScreenWindow, ShowsTheLowestRowsAfterAMoveDownAndTheTopRowsAfterAMoveUp)
{
    struct Step {
        int top_row;
        int screen_rows;
        int terminal_rows;
        int first_row;
    } steps[] = {
        {0, 25, 24, 0},                      // not moved yet: the top, where a screen's title is
        {1, 25, 24, 1},                      // down: the 25th row comes into view
        {1, 25, 24, 1},                      // still: stays
        {11, 25, 24, 1},                     // a page down
        {10, 25, 24, 0},                     // up: the top row again
        {10, 25, 30, 0},                     // a tall terminal shows everything
        {20, 50, 40, 0},                     // a new row count starts from the top
        {21, 50, 40, 10}, {21, 50, 20, 30},  // a resize keeps the direction
    };
    ScreenWindow window;
    for (const Step& step : steps) {
        window.follow(screen_at(step.top_row, step.screen_rows));
        EXPECT_EQ(window.first_row(step.terminal_rows), step.first_row)
            << "top " << step.top_row << ", " << step.screen_rows << " rows on "
            << step.terminal_rows;
    }
}

TEST(ScreenWindow, TheFrameStartsAtTheFirstRowShownWithTheCursorMovedAlong)
{
    Screen screen = screen_at(0);
    screen.cursor_visible = true;
    screen.cursor_row = 24;
    screen.cursor_column = 3;
    Frame frame = compose_frame(screen, true, 24, 80, 1);
    ASSERT_EQ(frame.rows, 24);
    EXPECT_EQ(frame.at(0, 0).character, 'B');
    EXPECT_EQ(frame.at(23, 0).character, 'Y');
    EXPECT_EQ(frame.display_start, SCREEN_COLUMNS) << "a change of window scrolls like a move";
    EXPECT_TRUE(frame.cursor_visible);
    EXPECT_EQ(frame.cursor_row, 23);
    screen.cursor_row = 0;
    EXPECT_FALSE(compose_frame(screen, true, 24, 80, 1).cursor_visible) << "above the window";
}

TEST(SmallTerminalNotice, SaysTheSizesOnTheLastRowCutToTheWidth)
{
    Screen screen = screen_at(0, 50);
    EXPECT_TRUE(terminal_too_small(screen, 40, 80));
    EXPECT_TRUE(terminal_too_small(screen_at(0), 25, 79));
    EXPECT_FALSE(terminal_too_small(screen_at(0), 25, 80));
    std::string text = small_terminal_notice(screen, 40, 80);
    EXPECT_EQ(text, "Terminal 80x40 is smaller than the 80x50 screen");

    Frame frame = compose_frame(screen_at(0), true, 20, 10);
    overlay_notice(frame, text);
    std::string last_row;
    for (int column = 0; column < frame.columns; ++column)
        last_row += static_cast<char>(frame.at(19, column).character);
    EXPECT_EQ(last_row, "Terminal 8");
    EXPECT_NE(frame.at(19, 0).background, frame.at(18, 0).background) << "it stands out";
    EXPECT_EQ(frame.at(18, 0).character, 'S') << "rows above untouched";
}

}  // namespace
