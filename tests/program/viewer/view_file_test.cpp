// Viewing one picture: the status panel made for it, the key loop's table
// and folding, and how a picture ends.
#include <cstring>
#include <filesystem>

#include "viewer_fixture.h"

namespace {

// Values the panel checks compare against: the attribute byte [1] of a field's cells, and the
// glyph byte [0] of an empty field's squares and of the frame.
constexpr uint8_t FIELD_GREEN = 0x02;
constexpr uint8_t FIELD_SQUARE = 0xFE;
constexpr uint8_t FRAME_DOT = 0xFA;
constexpr int RECORD = static_cast<int>(AUTHOR_RECORD_BYTES);

using ViewFile = ViewerTest;

TEST_F(ViewFile, StatusPanelOfAFileWithAnAuthorCode)
{
    std::string picture = picture_of_lines(40);
    folder.write("ART.ANS", with_author_code(picture, "Some Author", "A quiet harbour", 1));

    // No keys, so the view stops with the picture and panel still in memory to be read.
    view("ART.ANS", {});

    // panel_text shows unprintable glyphs as dots: cell 20 reads '.' here while holding
    // FIELD_SQUARE, as the next checks show.
    EXPECT_EQ(panel_text(13, 4, 13), "ART.ANS.....]");
    EXPECT_EQ(panel_cell(13, 4)[1], FIELD_GREEN);
    EXPECT_EQ(panel_cell(20, 4)[0], FIELD_SQUARE);
    EXPECT_EQ(panel_text(11, 5, 11), "Some Author");
    EXPECT_EQ(panel_text(16, 6, 15), "A quiet harbour");
    EXPECT_EQ(std::stoul(panel_text(17, 7, 5)), picture.size())
        << "the record's 63 bytes are not counted";
    // The lines field is three wide; the dot after 40 is its unused cell.
    EXPECT_EQ(panel_text(10, 8, 3), "40.");
    // Start Mode reads 50 because the author code asked for it.
    EXPECT_EQ(panel_text(15, 9, 2), "50");
    EXPECT_EQ(panel_text(10, 10, 3), "n/a");
    EXPECT_EQ(panel_text(16, 11, 6), std::to_string(far_free_bytes()))
        << "read after the scratch page went back";
    EXPECT_EQ(screen_rows(), 50) << "the author code asked for 50 rows";
    EXPECT_EQ(fifty_line_mode, 1);
}

TEST_F(ViewFile, StatusPanelOfAFileWithoutOne)
{
    // The first file switches to 50 rows; the second has no author code and
    // keeps them, and its Start Mode says so.
    folder.write("FIRST.ANS", with_author_code("x", "Someone", "Something", 1));
    std::string plain = picture_of_lines(3);
    folder.write("PLAIN.ANS", plain);
    view("FIRST.ANS", {KEY_ENTER});

    // The second view keeps the 50 rows the first file switched to.
    view("PLAIN.ANS", {});

    EXPECT_EQ(panel_text(11, 5, 16), "* Not in Ansi *.");
    EXPECT_EQ(panel_cell(16, 6)[0], FIELD_SQUARE)
        << "an empty description leaves the field's squares";
    EXPECT_EQ(std::stoul(panel_text(17, 7, 5)), plain.size());
    EXPECT_EQ(panel_text(10, 8, 1), "3");
    EXPECT_EQ(panel_text(15, 9, 2), "50");
    EXPECT_EQ(screen_rows(), 50);
}

TEST_F(ViewFile, StartModeOfAFileWithoutAnAuthorCodeIsTheRowCountShown)
{
    folder.write("PLAIN.ANS", "x");
    view("PLAIN.ANS", {});
    // A fresh viewer is in 25 rows, so Start Mode reads 25.
    EXPECT_EQ(panel_text(15, 9, 2), "25");
}

TEST_F(ViewFile, SizesOfEmptyFullAndRecordOnlyFiles)
{
    struct Case {
        std::string bytes;
        const char* size;
        const char* lines;
    } cases[] = {
        {"", "0....", "0.."},
        {std::string(MAX_PICTURE_BYTES, 'a'), "64000", "800"},  // wraps far past the page
        {with_author_code("", "A", "B", 0), "0....", "0.."},
    };
    // The full case: 64000 letters with no line break wrap at 80 columns, 64000 / 80 = 800 lines,
    // though the page holds 200; the record-only file counts neither bytes nor lines.
    for (const Case& c : cases) {
        folder.write("F.ANS", c.bytes);
        view("F.ANS", {});
        // The size field is five cells wide, padded with squares that read as dots.
        EXPECT_EQ(panel_text(17, 7, 5), c.size) << c.bytes.size();
        EXPECT_EQ(panel_text(10, 8, 3), c.lines) << c.bytes.size();
    }
}

TEST_F(ViewFile, ThirtyCharacterAuthorRunsOverTheBracketInsideThePanel)
{
    // Thirty letters written from column 11 end at column 40.
    std::string author(30, 'A');
    folder.write("LONG.ANS", with_author_code("x", author, "", 0));
    view("LONG.ANS", {});
    // Column 41 after them is a blank, where the closing bracket would stand.
    EXPECT_EQ(panel_text(11, 5, 31), author + " ");
    // The last letter still carries the field's attribute.
    EXPECT_EQ(panel_cell(40, 5)[1], FIELD_GREEN);
    // The next row is unchanged, so the long name stayed on its own row.
    EXPECT_EQ(panel_text(1, 6, 15), "  Description [");
}

TEST_F(ViewFile, OpensAPathAsGivenAndShowsTheBareName)
{
    std::filesystem::create_directory(folder.path() + "/sub");
    folder.write("sub/PIC.ANS", "hello");
    // The file opens through the relative path, while the panel shows only the part after the
    // slash.
    view("sub/PIC.ANS", {});
    EXPECT_EQ(screen_text(1, 1, 5), "hello");
    EXPECT_EQ(panel_text(13, 4, 8), "PIC.ANS.");
}

TEST_F(ViewFile, LongOrControlCharacterNamesLeaveThePanelWhole)
{
    // Longer than the field's 34 cells.
    const std::string long_name = "a_name_far_longer_than_dos_would_ever_allow.ans";
    // Newline, carriage return, backspace and bell between the letters.
    const std::string control_name = std::string("a\nb\rc\bd\ae.ans");
    for (const std::string& name : {long_name, control_name}) {
        folder.write(name, "x");
        view(name, {});
        SCOPED_TRACE(name);
        // Column 47 is just past the field, which spans columns 13 to 46.
        EXPECT_EQ(panel_cell(47, 4)[0], FRAME_DOT) << "the frame is not overwritten";
        EXPECT_EQ(panel_text(1, 5, 10), "  Author [") << "nothing wraps onto the next row";
        EXPECT_EQ(panel_text(1, 4, 12), ". Filename [");
    }
    view(long_name, {});
    // The long name is cut to the field's 34 cells.
    EXPECT_EQ(panel_text(13, 4, 34), long_name.substr(0, 34));
    // The bell byte in the name rings nothing: no bell event reaches the host.
    for (HostEvent event : host.events()) EXPECT_NE(event.kind, EventKind::bell);
}

TEST_F(ViewFile, AUtf8NameIsShownInTheCodePage)
{
    // A UTF-8 name with three multi-byte characters.
    folder.write("\xC3\xBCn\xC3\xAF\xE2\x82\xAC.ans", "x");
    view("\xC3\xBCn\xC3\xAF\xE2\x82\xAC.ans", {});
    // Each multi-byte character takes a single cell, and one without a code-page glyph shows as
    // '?'.
    const std::string shown = "\x81n\x8b?.ans";
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(panel_cell(13 + static_cast<int>(i), 4)[0], static_cast<uint8_t>(shown[i])) << i;
}

TEST_F(ViewFile, ControlCharactersOfANameAreStoredAsGlyphs)
{
    const std::string name = std::string("a\nb\rc\bd\ae");
    folder.write(name, "x");
    view(name, {});
    for (size_t i = 0; i < name.size(); ++i) {
        // Each byte goes to video memory unchanged with the field's attribute, so newline and bell
        // show as glyphs.
        EXPECT_EQ(panel_cell(13 + static_cast<int>(i), 4)[0], static_cast<uint8_t>(name[i])) << i;
        EXPECT_EQ(panel_cell(13 + static_cast<int>(i), 4)[1], FIELD_GREEN) << i;
    }
}

TEST_F(ViewFile, AFileThatCannotBeOpenedLeavesABlackPageAndReadsNoKey)
{
    // The page is filled with 'x' first, so the zeros checked afterwards can only come from the
    // viewer clearing it.
    std::memset(text_memory(), 'x', PAGE_BYTES);
    std::filesystem::create_directory(folder.path() + "/dir");
    // A missing file and a directory both fail to open.
    for (const char* path : {"MISSING.ANS", "dir"}) {
        // With no keys in the script, any key read would end the script; a 0 result with nothing
        // read shows the viewer returned without waiting.
        EXPECT_EQ(view(path, {}), 0) << path << ": a key read would have ended the script";
        for (int i = 0; i < PAGE_BYTES; ++i) ASSERT_EQ(text_memory()[i], 0) << path << " at " << i;
    }
}

TEST_F(ViewFile, ThePictureIsDrawnWithTheStatusPanelMadeOffScreen)
{
    folder.write("PIC.ANS", picture_of_lines(60));
    view("PIC.ANS", {});
    EXPECT_EQ(screen_text(1, 1, 5), "row 0");
    EXPECT_EQ(screen_text(1, 60, 6), "row 59");
    // Row 61 is past the picture's 60 lines.
    EXPECT_EQ(screen_text(1, 61, 6), "......") << "the rest of the page is black";
    // The panel is made behind row 50, then the picture drawn, then the key
    // loop's first pass writes the display start.
    EXPECT_EQ(crt_trace(host.events()), "S4000 W S0 S0");
}

TEST_F(ViewFile, EnterAndEscEndThePictureWithTheDisplayStartBackAtZero)
{
    folder.write("PIC.ANS", picture_of_lines(100));
    // Q first, so the start is at 800 when the picture ends; 0 goes on to the next file and Esc's
    // 1 ends the walk.
    EXPECT_EQ(view("PIC.ANS", {'Q', KEY_ENTER}), 0);
    EXPECT_EQ(crtc_display_start(), 0);
    EXPECT_EQ(view("PIC.ANS", {'Q', KEY_ESC}), 1);
    EXPECT_EQ(crtc_display_start(), 0);
    EXPECT_EQ(view("PIC.ANS", {'Q', ' '}), 0) << "Space goes to the next picture, as Enter";
    EXPECT_EQ(crtc_display_start(), 0);
    // S opens the status panel, Esc closes only it, and Enter then ends the picture with 0.
    EXPECT_EQ(view("PIC.ANS", {'S', KEY_ESC, KEY_ENTER}), 0)
        << "Esc in a panel closes only the panel";
}

// What a key changed, seen while the viewer waits for the next one.
struct observed {
    // In cells, as read back from the CRT controller.
    uint16_t display_start;
    int rows;
    // Whether each panel's title shows on the screen.
    bool status_panel_up;
    bool help_panel_up;
    uint16_t scroll_speed;
    // Whatever the viewer printed to standard output.
    std::string output;

    // Compares all six fields, so EXPECT_EQ can check a whole observation at once.
    bool operator==(const observed& other) const
    {
        return display_start == other.display_start && rows == other.rows &&
               status_panel_up == other.status_panel_up && help_panel_up == other.help_panel_up &&
               scroll_speed == other.scroll_speed && output == other.output;
    }
};

// Lets a failed comparison print both sides field by field.
std::ostream& operator<<(std::ostream& out, const observed& o)
{
    return out << "{start " << o.display_start << ", rows " << o.rows << ", status "
               << o.status_panel_up << ", help " << o.help_panel_up << ", speed " << o.scroll_speed
               << ", output \"" << o.output << "\"}";
}

TEST_F(ViewFile, KeyTableWithItsFolding)
{
    // From row 10 of a 100-line picture, in the Good method at speed 6.
    constexpr uint16_t AT = 800;
    // What Q alone leaves: start 800, 25 rows, no panels, speed 6 and no output.
    const observed unchanged = {AT, 25, false, false, 6, ""};
    // Copies the unchanged state and applies one change to the copy.
    auto with = [&](auto change) {
        observed o = unchanged;
        change(o);
        return o;
    };
    auto scrolled_to = [&](uint16_t start) {
        return with([=](observed& o) { o.display_start = start; });
    };
    const observed up = scrolled_to(AT - 80), down = scrolled_to(AT + 80);
    // PgUp from 800 reaches 0, a page back; PgDn reaches 1600.
    const observed page_up = scrolled_to(0), page_down = scrolled_to(AT + 800);
    const observed fifty = with([](observed& o) { o.rows = 50; });
    const observed status = with([](observed& o) { o.status_panel_up = true; });
    const observed help = with([](observed& o) { o.help_panel_up = true; });
    // Letters are folded to upper case before the table lookup, so h and H, or p and P, act alike;
    // an extended 68h folds to 48h, Up's code.
    struct Case {
        const char* name;
        std::vector<int> keys;
        observed expected;
    } cases[] = {
        {"H", {'H'}, up},
        {"h", {'h'}, up},
        {"Up", extended(SCAN_UP), up},
        {"Alt+F1 (68h, upper-cased to 48h)", extended(0x68), up},
        {"P", {'p'}, down},
        {"Down", extended(SCAN_DOWN), down},
        {"i", {'i'}, page_up},
        {"PgUp", extended(SCAN_PGUP), page_up},
        {"q", {'q'}, page_down},
        {"PgDn", extended(SCAN_PGDN), page_down},
        {"m", {'m'}, fifty},
        {"Right", extended(SCAN_RIGHT), fifty},
        {"s", {'s'}, status},
        {"Del", extended(SCAN_DEL), status},
        {";", {';'}, help},
        {"F1", extended(SCAN_F1), help},
        {"+", {'+'}, with([](observed& o) { o.scroll_speed = 7; })},
        {"-", {'-'}, with([](observed& o) { o.scroll_speed = 5; })},
        {"1", {'1'}, with([](observed& o) { o.output = "2"; })},
        {"V (Good to Cheap, at Cheap's start speed)", {'v'}, with([](observed& o) {
             // V takes Good to Cheap and sets Cheap's start speed of 1.
             o.scroll_speed = 1;
         })},
        {"Home", extended(SCAN_HOME), page_up},
        {"g", {'g'}, page_up},
        {"End (the last screen of 100 rows)", extended(SCAN_END), scrolled_to(6000)},
        {"O", {'O'}, scrolled_to(6000)},
        {"Left", extended(SCAN_LEFT), unchanged},
        {"k", {'k'}, unchanged},
    };
    folder.write("PIC.ANS", picture_of_lines(100));
    for (const Case& c : cases) {
        fresh_viewer();
        // Each case: a fresh viewer, Q to reach row 10, then the case's keys; the keys run out and
        // the state is read while the picture is still shown.
        view("PIC.ANS", joined({{'Q'}, c.keys}));
        // Panels open at column offset 10, row offset 3; their titles say which.
        size_t base = crtc_display_start() * CELL_BYTES;
        observed seen = {crtc_display_start(),
                         screen_rows(),
                         screen_text(21, 5, 27, base) == "Brindlecap v3.0 File Status",
                         screen_text(32, 5, 15, base) == "Brindlecap v3.0",
                         scroll_speed,
                         host.standard_output_text()};
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

TEST_F(ViewFile, OnePrintsTheVgaTypeAsItIs)
{
    folder.write("PIC.ANS", "x");
    // 255 is no method, yet it is printed as the plain decimal number.
    for (uint8_t type : {VGA_NONE, VGA_GOOD, uint8_t{255}}) {
        fresh_viewer();
        viewer_config.vga_type = type;
        // The '1' prints, then Enter ends the picture.
        view("PIC.ANS", {'1', KEY_ENTER});
        EXPECT_EQ(host.standard_output_text(), std::to_string(type));
    }
}

}  // namespace
