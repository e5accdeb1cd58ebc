// Viewing pictures that end in a SAUCE block: the block is no part of the
// picture, iCE colours turn blink off while the picture is shown, and the
// picture's title goes to the host and back.
#include "support/sauce_block.h"
#include "viewer_fixture.h"

namespace {

using SauceView = ViewerTest;

// Builds a block whose flags byte holds only the iCE bit (bit 0) or nothing, leaving every other
// field at the sauce_fields defaults.
sauce_fields ice(bool on)
{
    sauce_fields fields;
    fields.flags = on ? 0x01 : 0x00;
    return fields;
}

// The attribute controller's side of the log: index and data writes to 3C0h.
std::vector<int> attribute_writes(const std::vector<HostEvent>& events)
{
    // Keeps only the values, index and data writes alike in log order, so a test can compare whole
    // index/data pairs such as 0x30 then 0x04.
    std::vector<int> writes;
    for (const HostEvent& event : events)
        if (event.kind == EventKind::port_write && event.port == ATTRIBUTE_PORT)
            writes.push_back(event.value);
    return writes;
}

// Turns the host log into one sequence: each title shown adds its text and each restore adds
// "back", so the order of shows and restores is checked in a single comparison.
std::vector<std::string> titles(const std::vector<HostEvent>& events)
{
    std::vector<std::string> shown;
    for (const HostEvent& event : events) {
        if (event.kind == EventKind::title_shown) shown.push_back(event.text);
        if (event.kind == EventKind::title_restored) shown.push_back("back");
    }
    return shown;
}

TEST_F(SauceView, TheBlockIsNotDrawnNorCounted)
{
    const std::string picture = picture_of_lines(3);
    sauce_fields fields;
    fields.comments = {"a comment"};
    // Runs once with the block's end_of_file field set and once without it; neither layout may let
    // block bytes into the drawing, the line count or the size.
    for (bool end_of_file : {true, false}) {
        SCOPED_TRACE(end_of_file);
        fields.end_of_file = end_of_file;
        folder.write("PIC.ANS", picture + sauce_block(fields));
        view("PIC.ANS", {});
        // Row 4 is past the picture's three lines, so block bytes drawn as text would show here
        // instead of blank cells.
        EXPECT_EQ(screen_text(1, 4, 10), "..........") << dump_screen(1, 6);
        EXPECT_EQ(panel_text(10, 8, 2), "3.") << "lines";
        EXPECT_EQ(std::stoul(panel_text(17, 7, 5)), picture.size());
        // No author code stands in front of the block, so the author field shows its fallback
        // text.
        EXPECT_EQ(panel_text(11, 5, 16), "* Not in Ansi *.");
    }
}

TEST_F(SauceView, AnAuthorCodeBeforeTheBlockIsFound)
{
    const std::string picture = picture_of_lines(3);
    // The author code sits between the picture and the block; its last argument asks for 50 rows,
    // which the row count check confirms.
    folder.write("PIC.ANS",
                 with_author_code(picture, "Some Author", "Quay", 1) + sauce_block(sauce_fields{}));
    view("PIC.ANS", {});
    EXPECT_EQ(panel_text(11, 5, 11), "Some Author");
    // Neither the author record nor the block counts toward the size shown.
    EXPECT_EQ(std::stoul(panel_text(17, 7, 5)), picture.size());
    EXPECT_EQ(screen_rows(), 50);
}

TEST_F(SauceView, IceColoursTurnBlinkOffWhileThePictureIsShown)
{
    folder.write("ICE.ANS", "\x1b[5;44mX" + sauce_block(ice(true)));
    view("ICE.ANS", {});
    EXPECT_FALSE(current_display().blink_enabled);
    // 0x97 is bit 7 from SGR 5, background 1 from 44 and the default foreground 7; with blink off,
    // bit 7 selects a bright background instead of blinking.
    EXPECT_EQ(screen_attribute(1, 1), 0x97) << "bit 7 set, shown as a bright background";
    // Two attribute controller writes: the index with bit 5 set, then a mode control value with
    // bit 3, the blink enable, clear.
    EXPECT_EQ(attribute_writes(host.events()), (std::vector<int>{0x30, 0x04}));

    // A change of row count sets the mode, which turns blink on again.
    view("ICE.ANS", {extended(SCAN_RIGHT)});
    EXPECT_FALSE(current_display().blink_enabled);
    EXPECT_EQ(screen_rows(), 50);

    // Clearing the log leaves only this third view's writes to compare.
    host.clear_events();
    view("ICE.ANS", {KEY_ENTER});
    EXPECT_TRUE(current_display().blink_enabled) << "on again for the next picture";
    // The first pair turns blink off for the picture again; the second writes 0x0C, the same value
    // with bit 3 set, as the picture ends.
    EXPECT_EQ(attribute_writes(host.events()), (std::vector<int>{0x30, 0x04, 0x30, 0x0C}));
}

// Pairs a flags byte, whose bits carry the letter spacing in the cases below, with a font name.
sauce_fields with_font(uint8_t flags, const char* font)
{
    sauce_fields fields;
    fields.flags = flags;
    fields.font_name = font;
    return fields;
}

TEST_F(SauceView, LetterSpacingAndFontNameSetTheCardWhileThePictureIsShown)
{
    struct Case {
        const char* what;
        sauce_fields fields;
        int dots, cell_height, rows;
    } cases[] = {
        {"8-dot letters", with_font(0x02, "IBM VGA"), 8, 16, 25},
        {"9-dot letters", with_font(0x04, "IBM VGA"), 9, 16, 25},
        {"the EGA's 8x14 font", with_font(0x02, "IBM EGA"), 8, 14, 28},
        {"VGA50: 80x50", with_font(0x00, "IBM VGA50"), 9, 8, 50},
        {"EGA43: 80x50 on a VGA", with_font(0x00, "IBM EGA43"), 9, 8, 50},
        {"a font not to be had: the mode's own", with_font(0x00, "Amiga Topaz 1"), 9, 16, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh viewer for each case, so one picture's card setting cannot carry into the next.
        fresh_viewer();
        folder.write("PIC.ANS", "X" + sauce_block(c.fields));
        view("PIC.ANS", {});
        // Read while the picture is still shown, since the keys run out before it ends.
        Display shown = current_display();
        EXPECT_EQ(shown.dots, c.dots);
        EXPECT_EQ(shown.cell_height, c.cell_height);
        EXPECT_EQ(shown.rows, c.rows);
    }
}

TEST_F(SauceView, TheCardIsSetAgainAfterAModeSetAndPutBackAfterThePicture)
{
    folder.write("PIC.ANS", "X" + sauce_block(with_font(0x02, "IBM EGA")));
    // Right switches to 80x50 while the picture is shown.
    view("PIC.ANS", {extended(SCAN_RIGHT)});
    EXPECT_EQ(current_display().dots, 8) << "80x50 keeps the picture's dots";
    EXPECT_EQ(current_display().cell_height, 8) << "and has its own font";
    fresh_viewer();
    // Two Rights go to 50 rows and back to 25, where the picture's 8x14 font has to be loaded
    // again.
    view("PIC.ANS", {KEY_EXTENDED, SCAN_RIGHT, KEY_EXTENDED, SCAN_RIGHT});
    EXPECT_EQ(current_display().cell_height, 14) << "back in 80x25, the EGA's font again";
    fresh_viewer();
    view("PIC.ANS", {KEY_ENTER});
    Display after = current_display();
    EXPECT_EQ(after.dots, 9);
    EXPECT_EQ(after.cell_height, 16);
    // Once Enter ends the picture the card is back at 9 dots and 16-line cells, and the cursor
    // stays hidden.
    EXPECT_EQ(cursor_shape(), CURSOR_HIDDEN);
}

TEST_F(SauceView, BlinkIsLeftAloneWithoutIceColours)
{
    // One file whose block clears the iCE bit and one with no block at all, both using SGR 5.
    for (const std::string& file :
         {std::string("\x1b[5mX") + sauce_block(ice(false)), std::string("\x1b[5mX")}) {
        folder.write("PIC.ANS", file);
        view("PIC.ANS", {KEY_ENTER});
        view("PIC.ANS", {});
        EXPECT_TRUE(current_display().blink_enabled);
        // The log is never cleared here, so for the second file the check also covers both views
        // of the first.
        EXPECT_TRUE(attribute_writes(host.events()).empty());
    }
}

TEST_F(SauceView, TheBlockOfAFileLongerThanTheBufferIsReadAtItsEnd)
{
    // The blink code plus MAX_PICTURE_BYTES spaces puts the block past what the buffer takes, so
    // the block can only be found by reading the file's end.
    std::string picture = "\x1b[5mX" + std::string(MAX_PICTURE_BYTES, ' ');
    folder.write("LONG.ANS", picture + sauce_block(ice(true)));
    view("LONG.ANS", {});
    EXPECT_FALSE(current_display().blink_enabled);
    // The size shown is capped at the buffer, not the file's full length.
    EXPECT_EQ(std::stoul(panel_text(17, 7, 5)), MAX_PICTURE_BYTES);
}

TEST_F(SauceView, TheTitleIsTheRecordsOrTheFileName)
{
    sauce_fields untitled;
    // Empty title and group make the title fall back to the file name while the author stays.
    untitled.title = "";
    untitled.group = "";
    folder.write("SAUCE.ANS", "x" + sauce_block(sauce_fields{}));
    folder.write("UNTITLED.ANS", "x" + sauce_block(untitled));
    folder.write("PLAIN.ANS", "x");
    view("SAUCE.ANS", {KEY_ENTER});
    view("UNTITLED.ANS", {KEY_ENTER});
    view("PLAIN.ANS", {});
    // Each entry is title, author and group, each ending in a newline; a file without a block
    // gives only its name. Enter ends the first two pictures, which yields their "back" entries.
    EXPECT_EQ(titles(host.events()),
              (std::vector<std::string>{"Title\nAnn\nCrew\n", "back", "UNTITLED.ANS\nAnn\n\n",
                                        "back", "PLAIN.ANS\n\n\n"}))
        << "the last picture still shows when the keys run out";
}

}  // namespace
