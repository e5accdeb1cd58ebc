// The two readings in the viewer: the notice that says what the exact
// reading lost, and the modern reading's whole pictures, scrolled through a
// window of the page that follows the display start over extended memory.
#include <fcntl.h>
#include <unistd.h>

#include "console/dos.h"
#include "console/xms.h"
#include "program/options/options.h"
#include "program/viewer/other_formats.h"
#include "program/viewer/picture_reading.h"
#include "viewer_fixture.h"

namespace {

using WholePicture = ViewerTest;

constexpr const char* NO_NOTICE = "";

// Text of a screen row as the CRT shows it: counted from the display start.
std::string shown_text(int column, int row, int length)
{
    return screen_text(column, row, length, static_cast<size_t>(crtc_display_start()) * CELL_BYTES);
}

std::string top_row_text(int length) { return shown_text(1, 1, length); }

// The notice on the screen's last row while the viewer waited for a key
// with it ("" when it showed none), and how long it waited.
struct notice_seen {
    std::string text;
    unsigned milliseconds = 0;
};

notice_seen notice_shown(const std::vector<HostEvent>& events)
{
    notice_seen seen;
    for (const HostEvent& event : events) {
        if (event.kind != EventKind::delay) continue;
        std::string text = event.text;
        text.erase(text.find_last_not_of(' ') + 1);
        if (seen.text.empty()) seen.text = text;
        if (text == seen.text) seen.milliseconds += event.milliseconds;
    }
    return seen;
}

TEST_F(WholePicture, TheExactReadingSaysWhatItLost)
{
    std::string over_64000;
    while (over_64000.size() <= static_cast<size_t>(MAX_PICTURE_BYTES)) over_64000 += "\x1b[Hab";
    struct notice_case {
        const char* name;
        std::string picture;
        bool modern;
        std::string notice;
    };
    const notice_case cases[] = {
        {"a long picture", picture_of_lines(479), false,
         "Cut at 200 of 479 rows: --modern shows it whole"},
        {"a long file", over_64000, false, "Cut at 64000 of 64005 bytes: --modern shows it whole"},
        {"a private sequence", "\x1b[?33hart\r\n", false,
         "The picture uses sequences of later art: --modern reads them"},
        {"a 256-colour code", "\x1b[38;5;196mart\r\n", false,
         "The picture uses sequences of later art: --modern reads them"},
        {"a picture of its day", "\x1b[1;31mart\x1b[0m\r\n", false, NO_NOTICE},
        {"exactly 200 rows", picture_of_lines(200), false, NO_NOTICE},
        {"the long picture read whole", picture_of_lines(479), true, NO_NOTICE},
        {"the long file read whole", over_64000, true, NO_NOTICE},
        {"the private sequence read", "\x1b[?33hart\r\n", true, NO_NOTICE},
    };
    for (const notice_case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_viewer();
        program_options.modern = c.modern;
        folder.write("P.ANS", c.picture);
        // No key comes while the notice is up: it stays its two seconds.
        view("P.ANS", {});
        const notice_seen seen = notice_shown(host.events());
        EXPECT_EQ(seen.text, c.notice);
        EXPECT_EQ(seen.milliseconds, c.notice.empty() ? 0u : 2000u);
    }
}

TEST_F(WholePicture, TheNoticeLeavesThePictureAsItWas)
{
    folder.write("P.ANS", picture_of_lines(479));
    view("P.ANS", {});
    EXPECT_EQ(screen_text(1, 25, 7), "row 24.") << dump_screen(23, 25);
    EXPECT_EQ(screen_attribute(1, 25), 0x07);
    // A key ends the notice at once, and is the key loop's.
    fresh_viewer();
    EXPECT_EQ(view("P.ANS", {KEY_ESC}), VIEW_WALK_ENDED);
    EXPECT_EQ(notice_shown(host.events()).text, "");
}

TEST_F(WholePicture, ALongPictureScrollsToItsLastRowAndBack)
{
    program_options.modern = true;
    folder.write("LONG.ANS", picture_of_lines(1000));
    const std::vector<int> page_down = extended(SCAN_PGDN);
    const std::vector<int> page_up = extended(SCAN_PGUP);

    view("LONG.ANS", repeated(page_down, 120));
    EXPECT_EQ(top_row_text(8), "row 975.") << "the last screen: rows 975 to 999";
    EXPECT_EQ(shown_text(1, 25, 8), "row 999.");
    EXPECT_LE(crtc_display_start(), HIGHEST_TOP_OFFSET);

    view("LONG.ANS", joined({repeated(page_down, 120), repeated(page_up, 55)}));
    EXPECT_EQ(top_row_text(8), "row 425.");

    view("LONG.ANS", joined({repeated(page_down, 120), repeated(page_up, 120)}));
    EXPECT_EQ(top_row_text(6), "row 0.");
}

// The reading is the run's: a walk's next picture is read whole too.
TEST_F(WholePicture, TheModernReadingStaysForTheNextPicture)
{
    program_options.modern = true;
    folder.write("LONG.ANS", picture_of_lines(1000));
    EXPECT_EQ(view("LONG.ANS", {KEY_ENTER}), VIEW_NEXT_FILE);
    view("LONG.ANS", repeated(extended(SCAN_PGDN), 120));
    EXPECT_EQ(top_row_text(8), "row 975.");
}

TEST_F(WholePicture, SmoothScrollingCrossesTheWindowsEdges)
{
    program_options.modern = true;
    viewer_config.vga_type = VGA_CHEAP;
    scroll_speed = 15;
    folder.write("LONG.ANS", picture_of_lines(600));
    const std::vector<int> down = extended(SCAN_DOWN);
    view("LONG.ANS", repeated(down, 400));
    EXPECT_EQ(top_row_text(8), "row 400.");
    view("LONG.ANS", joined({repeated(down, 400), repeated(extended(SCAN_UP), 390)}));
    EXPECT_EQ(top_row_text(7), "row 10.");
}

// Standard input is read whole in the modern reading, past the 64000 bytes
// of the buffer: 1000 rows of 70 bytes, the last screen at End, and the
// panel's Size the whole input's.
TEST_F(WholePicture, StandardInputIsReadWholeInTheModernReading)
{
    program_options.modern = true;
    std::string picture;
    for (int row = 0; row < 1000; ++row) {
        std::string line = "row " + std::to_string(row) + ".";
        picture += line + std::string(68 - line.size(), ' ') + "\r\n";
    }
    folder.write("LONG.ANS", picture);
    const int saved = dup(STDIN_FILENO);
    const int file = open("LONG.ANS", O_RDONLY);
    ASSERT_GE(file, 0);
    dup2(file, STDIN_FILENO);
    close(file);
    reset_standard_input();
    view("-", extended(SCAN_END));
    dup2(saved, STDIN_FILENO);
    close(saved);
    reset_standard_input();
    EXPECT_EQ(top_row_text(8), "row 975.");
    EXPECT_EQ(shown_text(1, 25, 8), "row 999.");
    EXPECT_EQ(panel_text(17, 7, 5), "70000");
}

// The slideshow scrolls a tall picture to its own last row, not the page's.
// Whole rows (None) at 1 ms a scan line: 575 rows of 16 ms after the first
// rest; a letter no key uses, typed in the last rest, hands the picture over
// where the preview left it.
TEST_F(WholePicture, APreviewScrollsATallPictureToItsLastRow)
{
    program_options.modern = true;
    program_options.preview = true;
    program_options.preview_ms = 1;
    viewer_config.vga_type = VGA_NONE;
    folder.write("LONG.ANS", picture_of_lines(600));
    constexpr uint64_t LAST_REST = 2000000 + 575 * 16000 + 1000000;
    host.add_keys_at(LAST_REST, {'Z'});
    view("LONG.ANS", {});
    EXPECT_EQ(top_row_text(8), "row 575.");
    EXPECT_EQ(shown_text(1, 25, 8), "row 599.");
}

TEST_F(WholePicture, PanelsAndFiftyRowsOverATallPicture)
{
    program_options.modern = true;
    folder.write("LONG.ANS", picture_of_lines(700));
    // Down to row 500 in 80x50, the status panel opened and closed there.
    view("LONG.ANS", joined({extended(SCAN_RIGHT), repeated(extended(SCAN_PGDN), 50),
                             extended(SCAN_DEL), {KEY_ESC}}));
    EXPECT_EQ(screen_rows(), 50);
    EXPECT_EQ(top_row_text(8), "row 500.");
    EXPECT_EQ(shown_text(1, 50, 8),
              "row 549.");
    EXPECT_EQ(shown_text(11, 4, 6), "......")
        << "the panel's cells are the picture's again";
}

TEST_F(WholePicture, StatusPanelGivesTheWholeFile)
{
    program_options.modern = true;
    const std::string picture = picture_of_lines(20000);
    folder.write("LONG.ANS", picture);
    view("LONG.ANS", {});
    // 208890 bytes in KiB, rounded, and 20000 lines in thousands.
    ASSERT_EQ(picture.size(), 208890u);
    EXPECT_EQ(panel_text(17, 7, 6), "204K.]") << "the field's last square stays";
    EXPECT_EQ(panel_text(10, 8, 4), "20K]");
    EXPECT_EQ(panel_text(16, 11, 6), std::to_string(far_free_bytes()))
        << "Free Memory is conventional memory";
}

TEST_F(WholePicture, WithoutExtendedMemoryThePageIsKeptAndTheCutSaid)
{
    program_options.modern = true;
    set_xms_capacity(0);
    folder.write("LONG.ANS", picture_of_lines(479));
    view("LONG.ANS", {});
    EXPECT_EQ(notice_shown(host.events()).text, "Cut at 200 of 479 rows");
    view("LONG.ANS", repeated(extended(SCAN_PGDN), 40));
    EXPECT_EQ(top_row_text(8), "row 175.");
}

TEST_F(WholePicture, ExtendedMemoryIsGivenBackAfterEachPicture)
{
    program_options.modern = true;
    folder.write("LONG.ANS", picture_of_lines(5000));
    view("LONG.ANS", {KEY_ENTER});
    EXPECT_EQ(xms_free_kilobytes(), XMS_KILOBYTES);
    EXPECT_EQ(far_free_bytes() + MAX_PICTURE_BYTES, FAR_HEAP_BYTES);
}

// ---- The scene's other formats, read whole whatever the reading.

TEST_F(WholePicture, AnotherFormatsTallPictureIsShownToItsLastRow)
{
    folder.write("TALL.XB", xbin_of_rows(500, 80));
    const std::vector<int> page_down = extended(SCAN_PGDN);
    view("TALL.XB", repeated(page_down, 60));
    EXPECT_EQ(notice_shown(host.events()).text, NO_NOTICE);
    EXPECT_EQ(panel_text(10, 8, 4), "500]");
    EXPECT_EQ(top_row_text(8), "row 475 ") << "the last screen: rows 475 to 499";
    EXPECT_EQ(shown_text(1, 25, 8), "row 499 ");
    view("TALL.XB", joined({repeated(page_down, 60), extended(SCAN_HOME)}));
    EXPECT_EQ(top_row_text(8), "row 0   ");

    // Narrower than the screen: black past its width, at either end.
    folder.write("NARROW.XB", xbin_of_rows(300, 8));
    view("NARROW.XB", extended(SCAN_END));
    EXPECT_EQ(top_row_text(10), "row 275 ..");
    EXPECT_EQ(shown_text(1, 25, 10), "row 299 ..");

    fresh_viewer();
    view("TALL.XB", {KEY_ENTER});
    EXPECT_EQ(xms_free_kilobytes(), XMS_KILOBYTES) << "given back after the picture";
}

TEST_F(WholePicture, AnotherFormatsRowsPastWhatIsKeptAreSaidToBeCut)
{
    // No extended memory: the page's 200 rows.
    set_xms_capacity(0);
    folder.write("TALL.XB", xbin_of_rows(500, 80));
    view("TALL.XB", {});
    EXPECT_EQ(notice_shown(host.events()).text, "Cut at 200 of 500 rows");
    view("TALL.XB", repeated(extended(SCAN_PGDN), 40));
    EXPECT_EQ(top_row_text(8), "row 175 ");

    // Past the most rows any picture keeps: binary text a cell wide.
    fresh_viewer();
    program_options.columns = 1;
    folder.write("THIN.BIN", std::string(2 * (MODERN_MAX_ROWS + 1), '\x07'));
    view("THIN.BIN", {});
    EXPECT_EQ(notice_shown(host.events()).text,
              "Cut at " + std::to_string(MODERN_MAX_ROWS) + " of " +
                  std::to_string(MODERN_MAX_ROWS + 1) + " rows");
}

}  // namespace
