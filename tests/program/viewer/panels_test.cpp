// The movable help and status panels over a picture: where they open, how
// far they move, which keys move them, and the picture left as it was.
#include <cstring>

#include "program/screens/screens.h"
#include "viewer_fixture.h"

namespace {

// Where a panel's cells come from and how far it may move. The help panel is cut from a
// full-screen image, so its rows are ROW_BYTES apart. The status panel's rows are only its own
// width apart. column_limit and row_limit are the largest top-left place, counted from 0.
struct panel_source {
    const char* name;
    int open_key;
    const uint8_t* cells;
    size_t row_bytes;
    int columns;
    int rows;
    int column_limit;
    int row_limit;
};

// The help panel's row limit 15 plus its 10 rows gives 25, so at its limit its bottom row is the
// screen's last.
const panel_source help = {"help", ';', help_screen, ROW_BYTES, 57, 10, 22, 15};
const panel_source status = {"status",
                             'S',
                             status_panel,
                             STATUS_PANEL_COLUMNS* CELL_BYTES,
                             STATUS_PANEL_COLUMNS,
                             STATUS_PANEL_ROWS,
                             33,
                             13};

// A panel's top-left cell, counted from 0. OPENING_PLACE {10, 3} is column 11, row 4 counted from
// 1.
struct place {
    int column;
    int row;
    bool operator==(const place& other) const { return column == other.column && row == other.row; }
};
std::ostream& operator<<(std::ostream& out, const place& p)
{
    return out << "(" << p.column << ", " << p.row << ")";
}
constexpr place NOWHERE = {-1, -1};
constexpr place OPENING_PLACE = {10, 3};

// top_offset is the CRTC display start in cells, so a panel drawn on a scrolled screen is found in
// text memory at the rows on show. Each panel row must match its source byte for byte.
bool drawn_at(const panel_source& panel, place at, uint16_t top_offset)
{
    for (int i = 0; i < panel.rows; ++i) {
        const uint8_t* screen = text_memory() + top_offset * CELL_BYTES + (at.row + i) * ROW_BYTES +
                                at.column * CELL_BYTES;
        if (std::memcmp(screen, panel.cells + i * panel.row_bytes, panel.columns * CELL_BYTES) != 0)
            return false;
    }
    return true;
}

// Where on the screen the panel stands, looked for in every place it may take.
place panel_place(const panel_source& panel)
{
    // Scans places row by row from {0, 0} and returns the first that matches, or NOWHERE when the
    // panel stands in no place it may take.
    uint16_t top_offset = crtc_display_start();
    for (int row = 0; row <= panel.row_limit; ++row) {
        for (int column = 0; column <= panel.column_limit; ++column) {
            if (drawn_at(panel, {column, row}, top_offset)) return {column, row};
        }
    }
    return NOWHERE;
}

// Rows that fill all 80 columns, each with its own letter, so that any cell
// a panel leaves behind shows.
std::string wide_picture(int lines)
{
    std::string bytes;
    for (int row = 0; row < lines; ++row) {
        // Exactly SCREEN_COLUMNS characters and no line break, so each picture row fills one
        // screen row. The letter steps 'A' + row % 26.
        bytes += std::string(SCREEN_COLUMNS - 1, static_cast<char>('A' + row % 26)) + "|";
    }
    return bytes;
}

class Panels : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        // 100 rows, more than a screen holds, so the display start can move down the picture.
        folder.write("PIC.ANS", wide_picture(100));
    }
    std::vector<uint8_t> page() const { return {text_memory(), text_memory() + PAGE_BYTES}; }
};

TEST_F(Panels, OpenAtColumn11Row4AndLeaveThePictureAsItWas)
{
    view("PIC.ANS", {});
    // The page before any panel opens, to compare against once each panel has been moved and
    // closed.
    const std::vector<uint8_t> picture = page();
    for (const panel_source& panel : {help, status}) {
        SCOPED_TRACE(panel.name);
        view("PIC.ANS", {panel.open_key});
        EXPECT_EQ(panel_place(panel), OPENING_PLACE) << dump_screen(1, 25);

        // Moving the panel before Esc checks that the cells it covered at each place are restored,
        // not just those at the opening place.
        view("PIC.ANS", {panel.open_key, 'P', 'M', KEY_ESC});
        EXPECT_EQ(panel_place(panel), NOWHERE);
        EXPECT_TRUE(page() == picture) << dump_screen(1, 25);
    }
}

TEST_F(Panels, StopAtTheirLimitsIn25And50Rows)
{
    for (int mode : {TEXT_MODE_80X25, TEXT_MODE_80X50}) {
        for (const panel_source& panel : {help, status}) {
            SCOPED_TRACE(std::string(panel.name) +
                         (mode == TEXT_MODE_80X50 ? " in 80x50" : " in 80x25"));
            set_text_mode(mode);
            // The viewer's flag is set to match the mode just set, so both agree on the row count.
            fifty_line_mode = mode == TEXT_MODE_80X50;
            // Sixty rights and thirty downs exceed any limit, and the panel must stop at exactly
            // its limits.
            view("PIC.ANS", joined({{panel.open_key},
                                    repeated(extended(SCAN_RIGHT), 60),
                                    repeated(extended(SCAN_DOWN), 30)}));
            EXPECT_EQ(panel_place(panel), (place{panel.column_limit, panel.row_limit}));
            EXPECT_EQ(panel.row_limit + panel.rows, 25) << "the bottom row is the screen's 25th";

            // From {10, 3}, fifteen lefts and five ups run past the edges, and the panel must stop
            // at {0, 0}.
            view("PIC.ANS", joined({{panel.open_key},
                                    repeated(extended(SCAN_LEFT), 15),
                                    repeated(extended(SCAN_UP), 5)}));
            EXPECT_EQ(panel_place(panel), (place{0, 0}));
        }
    }
}

TEST_F(Panels, TakeRawKeysSoOnlyCapitalLettersMoveThem)
{
    // Capital H, P, K and M and the extended up key each move the panel one cell. Lower-case
    // letters, Enter, S, F1 and PgDn leave it at its opening place.
    struct Case {
        std::vector<int> keys;
        place to;
    } cases[] = {
        {{'H'}, {10, 2}},
        {{'P'}, {10, 4}},
        {{'K'}, {9, 3}},
        {{'M'}, {11, 3}},
        {extended(SCAN_UP), {10, 2}},
        {{'h'}, OPENING_PLACE},
        {{'p'}, OPENING_PLACE},
        {{'k'}, OPENING_PLACE},
        {{'m'}, OPENING_PLACE},
        {{KEY_ENTER}, OPENING_PLACE},
        {{'S'}, OPENING_PLACE},
        {extended(SCAN_F1), OPENING_PLACE},
        {extended(SCAN_PGDN), OPENING_PLACE},
    };
    for (const Case& c : cases) {
        view("PIC.ANS", joined({{'S'}, c.keys}));
        EXPECT_EQ(panel_place(status), c.to) << c.keys.back();
        // Display start 0 and 25 rows show that none of the keys reached the viewer to scroll or
        // switch modes.
        EXPECT_EQ(crtc_display_start(), 0) << "the viewer's keys wait until the panel is closed";
        EXPECT_EQ(screen_rows(), 25);
    }
}

TEST_F(Panels, CoverTheRowsOnTheScreenWhenOpened)
{
    view("PIC.ANS", {'Q', 'S'});
    // Display start 800 is ten 80-cell rows down, so the opening row 3 lies at page row 13 in text
    // memory.
    ASSERT_EQ(crtc_display_start(), 800);
    EXPECT_EQ(panel_place(status), OPENING_PLACE);
    EXPECT_TRUE(drawn_at(status, {10, 13}, 0)) << "page row 13 onwards";

    view("PIC.ANS", {'Q', 'S', KEY_ESC, 'I', 'S'});
    ASSERT_EQ(crtc_display_start(), 0);
    EXPECT_EQ(panel_place(status), OPENING_PLACE);
    // Page row 20 lay under the panel opened at page row 13. With the display back at 0, the
    // reopened panel starts at row 3 and leaves row 20 clear, so 'A' + 20 there shows those cells
    // were put back.
    EXPECT_EQ(screen_text(11, 21, 47), std::string(47, 'A' + 20))
        << "put back where it stood over page row 20";
}

TEST_F(Panels, PositionIsNotRememberedBetweenOpenings)
{
    // The status panel is moved and closed, then the help panel is opened and closed. Lower-case s
    // then reopens the status panel at the opening place, not where it was left.
    view("PIC.ANS", {'S', 'P', 'P', 'M', KEY_ESC, ';', KEY_ESC, 's'});
    EXPECT_EQ(panel_place(status), OPENING_PLACE);
}

}  // namespace
