#include "host/terminal/render.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "formats/cp437_text.h"

namespace {

constexpr int UNKNOWN = -1;
constexpr const char* CLEAR_SCREEN = "\x1b[0m\x1b[2J";
constexpr const char* RESET_COLOURS = "\x1b[0m";
constexpr const char* SHOW_CURSOR = "\x1b[?25h";
constexpr const char* HIDE_CURSOR = "\x1b[?25l";
constexpr const char* RESET_SCROLL_REGION = "\x1b[r";

// Keeps track of where the terminal's cursor is and which colours are set, so
// that each is sent only when it has to change.
class Painter {
public:
    Painter(std::string& out, ColourDepth depth, TextEncoding text, const TerminalPalette& palette)
        : out_(out), depth_(depth), text_(text), palette_(palette)
    {
    }

    void move_to(int row, int column)
    {
        if (row == row_ && column == column_) return;
        out_ += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
        row_ = row;
        column_ = column;
    }

    // Draws the cell at the cursor. At the end of a line the cursor's place
    // is no longer known: auto-wrap is off, so it stays on the last column.
    void put(const TerminalCell& cell, int line_end)
    {
        if (!colours_known_ || cell.foreground != foreground_ || cell.background != background_) {
            append_colours(out_, cell.foreground, cell.background, depth_, palette_);
            foreground_ = cell.foreground;
            background_ = cell.background;
            colours_known_ = true;
        }
        append_glyph(out_, cell.character, text_);
        if (++column_ >= line_end) forget_place();
    }

    void forget_place() { row_ = column_ = UNKNOWN; }
    void forget_colours() { colours_known_ = false; }

private:
    std::string& out_;
    ColourDepth depth_;
    TextEncoding text_;
    const TerminalPalette& palette_;
    int row_ = UNKNOWN;
    int column_ = UNKNOWN;
    bool colours_known_ = false;
    uint8_t foreground_ = 0;
    uint8_t background_ = 0;
};

bool same_row(const Frame& a, int row_a, const Frame& b, int row_b)
{
    auto start_a = a.cells.begin() + row_a * a.columns;
    auto start_b = b.cells.begin() + row_b * b.columns;
    return std::equal(start_a, start_a + a.columns, start_b);
}

// Rows of `next` that already stand on the terminal once it has scrolled
// `shift` rows up (negative: down).
int rows_in_place(const Frame& previous, const Frame& next, int shift)
{
    int count = 0;
    for (int row = 0; row < next.rows; ++row) {
        int source = row + shift;
        if (source >= 0 && source < next.rows && same_row(previous, source, next, row)) ++count;
    }
    return count;
}

// Rows to scroll the terminal by: the move of the picture, when it is by
// whole rows, less than a screen, and leaves more rows in place than not
// scrolling would.
int scroll_rows(const Frame& previous, const Frame& next)
{
    int moved = next.display_start - previous.display_start;
    if (moved == 0 || next.row_cells != previous.row_cells || moved % next.row_cells != 0) return 0;
    int rows = moved / next.row_cells;
    if (std::abs(rows) >= next.rows) return 0;
    return rows_in_place(previous, next, rows) > rows_in_place(previous, next, 0) ? rows : 0;
}

// Moves the rows of the screen's part of the terminal up (positive) or down
// by deleting or inserting lines at its top inside a scroll region: these
// are VT102 basics that every terminal has, the Linux console included,
// which lacks the scroll-up and scroll-down sequences.
void append_scroll(std::string& out, int rows, int screen_rows)
{
    out += "\x1b[1;" + std::to_string(screen_rows) + 'r';
    out += "\x1b[H\x1b[" + std::to_string(std::abs(rows)) + (rows > 0 ? 'M' : 'L');
    out += RESET_SCROLL_REGION;
}

// What the terminal shows before the frame is drawn, row by row; a row that
// is not known is drawn whole.
struct Shown {
    std::vector<const TerminalCell*> rows;  // null: not known
};

Shown shown_after_scroll(const Frame& previous, int shift)
{
    Shown shown;
    shown.rows.assign(previous.rows, nullptr);
    for (int row = 0; row < previous.rows; ++row) {
        int source = row + shift;
        if (source >= 0 && source < previous.rows)
            shown.rows[row] = previous.cells.data() + source * previous.columns;
    }
    return shown;
}

void draw_changes(Painter& painter, const Shown& shown, const Frame& next)
{
    for (int row = 0; row < next.rows; ++row) {
        const TerminalCell* before = shown.rows[row];
        for (int column = 0; column < next.columns; ++column) {
            const TerminalCell& cell = next.at(row, column);
            if (before != nullptr && before[column] == cell) continue;
            painter.move_to(row, column);
            painter.put(cell, next.columns);
        }
    }
}

enum class CursorState { unknown, shown, hidden };

CursorState cursor_state(const Frame* frame)
{
    if (frame == nullptr) return CursorState::unknown;
    return frame->cursor_visible ? CursorState::shown : CursorState::hidden;
}

void place_cursor(std::string& out, Painter& painter, CursorState state, const Frame& next)
{
    if (next.cursor_visible) {
        painter.move_to(next.cursor_row, next.cursor_column);
        if (state != CursorState::shown) out += SHOW_CURSOR;
    } else if (state != CursorState::hidden) {
        out += HIDE_CURSOR;
    }
}

bool cursor_unchanged(const Frame& previous, const Frame& next)
{
    if (previous.cursor_visible != next.cursor_visible) return false;
    return !next.cursor_visible ||
           (previous.cursor_row == next.cursor_row && previous.cursor_column == next.cursor_column);
}

bool same_size(const Frame& a, const Frame& b)
{
    return a.rows == b.rows && a.columns == b.columns;
}

// The last row, counted from 1, that is to stay on the normal screen.
int lasting_row_count(const Screen& screen)
{
    int last_filled = 0;
    for (int row = 0; row < screen.rows; ++row)
        for (int column = 0; column < SCREEN_COLUMNS; ++column)
            if (!is_blank(screen.at(row, column), screen.blink_enabled)) last_filled = row + 1;
    if (last_filled == 0) return 0;
    return std::min(screen.rows, std::max(last_filled, screen.console_cursor_row));
}

int filled_width(const Screen& screen, int row, int columns)
{
    int width = 0;
    for (int column = 0; column < columns; ++column)
        if (!is_blank(screen.at(row, column), screen.blink_enabled)) width = column + 1;
    return width;
}

}  // namespace

std::string render_frame(const Frame* previous, const Frame& next, ColourDepth depth,
                         TextEncoding text)
{
    std::string out;
    Painter painter(out, depth, text, next.palette);
    // New colours change every cell of them: the whole frame is drawn.
    if (previous != nullptr && (!same_size(*previous, next) || previous->palette != next.palette))
        previous = nullptr;
    if (previous != nullptr && previous->cells == next.cells && cursor_unchanged(*previous, next))
        return out;

    Shown shown;
    if (previous == nullptr) {
        out += CLEAR_SCREEN;
        shown.rows.assign(next.rows, nullptr);
    } else {
        int shift = scroll_rows(*previous, next);
        if (shift != 0) append_scroll(out, shift, next.rows);
        shown = shown_after_scroll(*previous, shift);
    }
    // A visible cursor would jump about while the cells are drawn.
    CursorState cursor = cursor_state(previous);
    if (cursor == CursorState::shown) {
        out += HIDE_CURSOR;
        cursor = CursorState::hidden;
    }
    draw_changes(painter, shown, next);
    place_cursor(out, painter, cursor, next);
    return out;
}

std::string render_lasting_rows(const Screen& screen, ColourDepth depth, TextEncoding text,
                                int terminal_columns)
{
    std::string out;
    Painter painter(out, depth, text, screen.palette);
    int columns = std::max(0, std::min(SCREEN_COLUMNS, terminal_columns));
    for (int row = 0; row < lasting_row_count(screen); ++row) {
        int width = filled_width(screen, row, columns);
        for (int column = 0; column < width; ++column)
            painter.put(terminal_cell(screen.at(row, column), true, screen.blink_enabled), columns);
        out += RESET_COLOURS;
        out += "\r\n";
        painter.forget_colours();
    }
    return out;
}
