// Pictures wider than the screen: rows as long as the picture in text
// memory (the CRT controller's row length), shown 80 columns at a time,
// Left and Right moving them sideways a dot at a time with the pel panning
// in the smooth methods, and the panels drawn where the screen is.
#include "console/host.h"
#include "console/video_bios.h"
#include "program/screens/screens.h"
#include "support/sauce_block.h"
#include "viewer_fixture.h"

namespace {

using WidePicture = ViewerTest;

constexpr int COLUMNS = 202;

// Cell (row, column) of the made-up picture: the glyph says the column, the
// attribute the row, so any cell shown tells where it came from.
uint8_t glyph_at(int column) { return static_cast<uint8_t>(0x21 + column % 90); }
uint8_t attribute_at(int row) { return static_cast<uint8_t>(1 + row % 15); }

// A binary text picture `columns` wide (SAUCE's file type is half of it).
std::string wide_bin(int columns, int rows)
{
    std::string bytes;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            bytes += static_cast<char>(glyph_at(column));
            bytes += static_cast<char>(attribute_at(row));
        }
    sauce_fields bin;
    bin.data_type = 5;
    bin.file_type = static_cast<uint8_t>(columns / 2);
    return bytes + sauce_block(bin);
}

// Whether the screen the card shows is the picture from (row, column) on,
// every cell of its 25 rows.
::testing::AssertionResult shows_picture_from(const Display& display, int row, int column)
{
    for (int y = 0; y < ROWS_80X25; ++y)
        for (int x = 0; x < SCREEN_COLUMNS; ++x)
            if (display.character_at(y, x) != glyph_at(column + x) ||
                display.attribute_at(y, x) != attribute_at(row + y))
                return ::testing::AssertionFailure() << "screen cell (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

// The pel panning's side of the log, one token an event: "W" a retrace
// wait, "D6" a delay, "P3" a value written to attribute register 13h, and
// "S409" a whole display start write (0Dh low, then 0Ch high).
std::string pan_trace(const std::vector<HostEvent>& events)
{
    std::string trace;
    auto add = [&](const std::string& token) { trace += (trace.empty() ? "" : " ") + token; };
    auto written = [&](size_t at, uint16_t port) {
        return at < events.size() && events[at].kind == EventKind::port_write &&
               events[at].port == port;
    };
    bool panning_value_next = false;
    for (size_t i = 0; i < events.size(); ++i) {
        const HostEvent& event = events[i];
        if (event.kind == EventKind::retrace_wait) add("W");
        if (event.kind == EventKind::delay) add("D" + std::to_string(event.milliseconds));
        if (written(i, ATTRIBUTE_PORT)) {
            if (panning_value_next) add("P" + std::to_string(event.value));
            panning_value_next = !panning_value_next &&
                                 (event.value & ATTRIBUTE_INDEX_MASK) == ATTRIBUTE_PEL_PANNING;
        }
        if (written(i, CRTC_INDEX_PORT) && event.value == CRTC_START_ADDRESS_LOW &&
            written(i + 3, CRTC_DATA_PORT)) {
            add("S" + std::to_string(events[i + 3].value << 8 | events[i + 1].value));
            i += 3;
        }
    }
    return trace;
}

TEST_F(WidePicture, TheRowsLieInMemoryAsLongAsThePictures)
{
    struct Case {
        int columns;
        int16_t row_cells;
        int16_t shown;
        int32_t rows;
    } cases[] = {
        {80, 80, 80, PAGE_ROWS},
        {40, 80, 80, PAGE_ROWS},  // narrower: the page of 80 columns, drawn at its left
        {160, 160, 160, 179},     // 32768 cells hold 204 rows, a screen of them kept free
        {202, 202, 202, 137},
        {205, 206, 205, 134},  // an odd width: the row length is even
        {1000, 510, 510, 39},  // the offset register holds no more
    };
    for (const Case& c : cases) {
        page_layout page = lay_out_page(c.columns);
        EXPECT_EQ(page.row_cells, c.row_cells) << c.columns;
        EXPECT_EQ(page.columns, c.shown) << c.columns;
        EXPECT_EQ(page.rows, c.rows) << c.columns;
        EXPECT_LE((page.rows + ROWS_80X25) * page.row_cells, TEXT_MEMORY_CELLS) << c.columns;
    }
}

TEST_F(WidePicture, SidewaysMovesWriteThePanningInOrderWithTheirWaits)
{
    struct Case {
        uint8_t method;
        uint16_t speed;
        int dots;
        bool right;
        const char* trace;
    } cases[] = {
        {VGA_NONE, 0, 9, true, ""},
        {VGA_NONE, 0, 9, false, ""},
        // In 9-dot letters 13h counts 8 as no panning and 0-7 as one to eight dots.
        {VGA_CHEAP, 1, 9, true, "W P0 W P1 W P2 W P3 W P4 W P5 W P6 W P7 W P8"},
        {VGA_CHEAP, 1, 8, true, "W P1 W P2 W P3 W P4 W P5 W P6 W P7 W P0"},
        {VGA_CHEAP, 3, 8, true, "W P1 W P4 W P7 W P0"},
        {VGA_CHEAP, 15, 8, true, "W P1 W P0"},
        {VGA_CHEAP, 1, 8, false, "W S411 P7 W P6 W P5 W P4 W P3 W P2 W P1 W P0"},
        {VGA_CHEAP, 3, 8, false, "W S411 P7 W P6 W P3 W P0"},
        {VGA_CHEAP, 2, 9, false, "W S411 P7 W P6 W P4 W P2 W P0 W P8"},
        {VGA_GOOD, 6, 8, true, "W P1 D6 P2 D6 P3 D6 P4 D6 P5 D6 P6 D6 P7 D6 P0"},
        {VGA_GOOD, 6, 9, false, "W S411 P7 D6 P7 D6 P6 D6 P5 D6 P4 D6 P3 D6 P2 D6 P1 D6 P0 D6 P8"},
    };
    const page_layout page = lay_out_page(COLUMNS);
    for (const Case& c : cases) {
        viewer_config.vga_type = c.method;
        scroll_speed = c.speed;
        host.run([&] { set_character_dots(c.dots); });
        host.clear_events();
        int16_t top_offset = 2 * COLUMNS + 8;
        host.run([&] { c.right ? pan_right(page, top_offset) : pan_left(page, top_offset); });
        EXPECT_EQ(pan_trace(host.events()), c.trace)
            << "method " << int(c.method) << ", speed " << c.speed << ", dots " << c.dots
            << (c.right ? ", right" : ", left");
        EXPECT_EQ(top_offset, 2 * COLUMNS + 8 + (c.right ? 1 : -1)) << "a column, the row kept";
        EXPECT_EQ(current_display().pel_panning, 0) << "every move ends on whole cells";
    }
}

TEST_F(WidePicture, SidewaysBoundsAreThePicturesEdges)
{
    struct Case {
        int columns;
        int16_t from;
        bool right;
        int16_t to;
    } cases[] = {
        {202, 0, false, 0},
        {202, 0, true, 1},
        {202, 121, true, 122},
        {202, 122, true, 122},  // the picture's last column at the screen's right edge
        {201, 121, true, 121},  // rows of 202 cells, the last of them no picture's
        {82, 2 * 82 + 2, true, 2 * 82 + 2},
        {82, 2 * 82 + 1, false, 2 * 82},
        {82, 2 * 82, false, 2 * 82},  // a row's first column: no wrap onto the row above
    };
    for (uint8_t method : {VGA_NONE, VGA_CHEAP, VGA_GOOD}) {
        viewer_config.vga_type = method;
        scroll_speed = method == VGA_GOOD ? 1 : 15;
        for (const Case& c : cases) {
            const page_layout page = lay_out_page(c.columns);
            int16_t top_offset = c.from;
            host.run([&] { c.right ? pan_right(page, top_offset) : pan_left(page, top_offset); });
            EXPECT_EQ(top_offset, c.to)
                << "method " << int(method) << ", " << c.columns << " columns from " << c.from;
        }
    }
}

TEST_F(WidePicture, RightAndLeftMoveA202ColumnBinSidewaysAndTheOtherKeysKeepTheirWork)
{
    viewer_config.vga_type = VGA_CHEAP;
    scroll_speed = 1;
    folder.write("WIDE.BIN", wide_bin(COLUMNS, 60));
    view("WIDE.BIN", repeated(extended(SCAN_RIGHT), 3));
    Display display = current_display();
    EXPECT_EQ(display.row_cells, COLUMNS);
    EXPECT_EQ(display.display_start, 3);
    EXPECT_EQ(display.pel_panning, 0);
    EXPECT_TRUE(shows_picture_from(display, 0, 3));

    fresh_viewer();
    view("WIDE.BIN", joined({repeated(extended(SCAN_RIGHT), 3),
                             extended(SCAN_LEFT),
                             extended(SCAN_DOWN),
                             extended(SCAN_PGDN),
                             {'m'}}));
    display = current_display();
    EXPECT_EQ(display.rows, ROWS_80X50) << "M still switches the row count";
    EXPECT_EQ(display.row_cells, COLUMNS) << "and the mode set keeps the row length";
    EXPECT_EQ(display.display_start, 11 * COLUMNS + 2);
    EXPECT_TRUE(shows_picture_from(display, 11, 2));

    fresh_viewer();
    view("WIDE.BIN", joined({repeated(extended(SCAN_RIGHT), 300), extended(SCAN_END)}));
    EXPECT_TRUE(shows_picture_from(current_display(), 35, COLUMNS - SCREEN_COLUMNS))
        << "the picture's last column and last row in the bottom right corner";

    fresh_viewer();
    EXPECT_EQ(view("WIDE.BIN", joined({extended(SCAN_RIGHT), {KEY_ENTER}})), VIEW_NEXT_FILE);
    EXPECT_EQ(current_display().row_cells, SCREEN_COLUMNS) << "the card's own rows after it";
}

TEST_F(WidePicture, OnAPictureOfEightyColumnsRightStillSwitchesTheRowCount)
{
    folder.write("EIGHTY.BIN", wide_bin(SCREEN_COLUMNS, 60));
    view("EIGHTY.BIN", joined({extended(SCAN_RIGHT), extended(SCAN_LEFT)}));
    EXPECT_EQ(current_display().rows, ROWS_80X50);
    EXPECT_EQ(current_display().display_start, 0) << "Left does nothing";
}

TEST_F(WidePicture, PanelsStandOnTheScreenWhereverThePictureIsAndLeaveItAsItWas)
{
    folder.write("WIDE.BIN", wide_bin(COLUMNS, 60));
    const std::vector<int> to_place =
        joined({repeated(extended(SCAN_RIGHT), 5), repeated(extended(SCAN_DOWN), 2)});
    view("WIDE.BIN", joined({to_place, extended(SCAN_F1)}));
    const Display display = current_display();
    ASSERT_EQ(display.display_start, 2 * COLUMNS + 5);
    // The help panel at column offset 10, row offset 3, all 57 x 10 of it.
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 57; ++column)
            ASSERT_EQ(display.character_at(3 + row, 10 + column),
                      help_screen[(row * SCREEN_COLUMNS + column) * CELL_BYTES])
                << "panel cell (" << column << ", " << row << ")";
    EXPECT_EQ(display.character_at(3, 9), glyph_at(5 + 9)) << "the picture beside it";

    fresh_viewer();
    view("WIDE.BIN", joined({to_place,
                             {'S'},
                             repeated(extended(SCAN_RIGHT), 40),
                             repeated(extended(SCAN_DOWN), 40),
                             {KEY_ESC}}));
    EXPECT_TRUE(shows_picture_from(current_display(), 2, 5));
}

TEST_F(WidePicture, ATallWidePictureKeepsItsColumnAcrossTheWindowsOfExtendedMemory)
{
    viewer_config.vga_type = VGA_NONE;
    const int rows = 400;
    folder.write("TALL.BIN", wide_bin(COLUMNS, rows));
    view("TALL.BIN", joined({repeated(extended(SCAN_RIGHT), 7), extended(SCAN_END)}));
    EXPECT_TRUE(shows_picture_from(current_display(), rows - ROWS_80X25, 7));

    fresh_viewer();
    viewer_config.vga_type = VGA_NONE;
    view("TALL.BIN", joined({repeated(extended(SCAN_RIGHT), 7), repeated(extended(SCAN_PGDN), 20),
                             repeated(extended(SCAN_UP), 3), extended(SCAN_LEFT)}));
    // Twenty pages down is row 200; three up 197.
    EXPECT_TRUE(shows_picture_from(current_display(), 197, 6));

    fresh_viewer();
    viewer_config.vga_type = VGA_NONE;
    view("TALL.BIN", joined({extended(SCAN_END), extended(SCAN_RIGHT), extended(SCAN_HOME)}));
    EXPECT_TRUE(shows_picture_from(current_display(), 0, 1));
}

}  // namespace
