/*
 * Drives the viewer's configuration loader and menu through a headless host and checks the result
 * three ways: the global viewer_config, the text and attributes left in the three value fields of
 * the emulated screen, and the bytes of bc3.cfg in a scratch folder. Each test attaches the host,
 * resets the console and program state, queues key codes, then runs load_config or config_menu
 * inside host.run. When bc3.cfg is present, load_config reads it without a menu. When it is
 * missing, the menu comes up with defaults and its leaving key writes the file. Key '1' steps the
 * display type, while '2' and '3' each turn their setting on or off.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/dos.h"
#include "console/vga.h"
#include "host/headless/headless_host.h"
#include "program/config/config.h"
#include "program/screens/screens.h"
#include "program/shell/shell.h"
#include "support/scratch_folder.h"
#include "support/screen.h"

namespace {

// An extended key reaches the menu as two codes, KEY_EXTENDED and then the scan code, and the menu
// reads them one at a time.
constexpr int PAGE_DOWN[] = {KEY_EXTENDED, SCAN_PGDN};
constexpr int ARROW_UP[] = {KEY_EXTENDED, SCAN_UP};

// The value fields on the display: column 45 of rows 10, 11 and 12.
constexpr int FIELD_COLUMN = 45;
constexpr int VGA_TYPE_ROW = 10;
constexpr int SCREEN_MODE_ROW = 11;
constexpr int FRONTEND_ROW = 12;
// The attribute the menu prints its values in, and the one the console is left with after the
// menu.
constexpr uint8_t FIELD_ATTRIBUTE = 0x02;

class ConfigTest : public ::testing::Test {
protected:
    // The host is attached before the resets, so each test starts from fresh console and program
    // state that draws on this host's keys.
    void SetUp() override
    {
        attach_host(&host);
        reset_console();
        reset_program_state();
    }

    // Runs the menu from the given settings with the given key codes.
    HeadlessOutcome menu(viewer_settings start, std::vector<int> keys)
    {
        // Setting the global directly skips load_config, so the menu starts from these values
        // whatever bc3.cfg holds.
        viewer_config = start;
        host.add_keys(keys);
        // script_ended in the outcome reports whether the menu asked for more keys than were
        // queued.
        return host.run([] { config_menu(); });
    }

    // Joins the three fields with '|', reading 5, 2 and 3 columns, e.g. "Cheap|25|Yes". A value
    // with no name shows as blanks.
    std::string fields() const
    {
        return screen_text(FIELD_COLUMN, VGA_TYPE_ROW, 5) + "|" +
               screen_text(FIELD_COLUMN, SCREEN_MODE_ROW, 2) + "|" +
               screen_text(FIELD_COLUMN, FRONTEND_ROW, 3);
    }

    HeadlessHost host;
    // load_config and the symlink test use bc3.cfg by bare name, so the tests rely on that name
    // resolving inside this folder.
    ScratchFolder folder;
};

// Each int becomes one char, so bytes({255}) is the single byte 0xFF.
std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values) text += static_cast<char>(value);
    return text;
}

::testing::AssertionResult config_is(viewer_settings expected)
{
    // Only the three settings are compared. On failure they print as numbers, because the
    // byte-sized values would otherwise print as characters.
    if (viewer_config.vga_type == expected.vga_type &&
        viewer_config.start_50_lines == expected.start_50_lines &&
        viewer_config.use_frontend == expected.use_frontend) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "config is " << int(viewer_config.vga_type) << ","
           << int(viewer_config.start_50_lines) << "," << int(viewer_config.use_frontend);
}

TEST_F(ConfigTest, LoadTakesTheFirstThreeBytesAndMissingOnesAs255)
{
    struct Case {
        std::string file;
        viewer_settings expected;
    } cases[] = {
        {"", {255, 255, 255}},
        {bytes({2}), {2, 255, 255}},
        {bytes({2, 1}), {2, 1, 255}},
        {bytes({0, 1, 0}), {0, 1, 0}},
        {bytes({2, 0, 1, 9}), {2, 0, 1}},
        {bytes({7, 200, 3}), {7, 200, 3}},  // read as they are, never checked
    };
    // No reset is needed between cases, because every load sets all three fields, with 255 for any
    // byte the file lacks.
    for (const Case& c : cases) {
        folder.write("bc3.cfg", c.file);
        HeadlessOutcome outcome = host.run([] { load_config(); });
        // No keys are queued, so a menu waiting for a key would end the script.
        EXPECT_FALSE(outcome.script_ended) << "a present file brings up no menu";
        EXPECT_TRUE(config_is(c.expected)) << "file of " << c.file.size() << " bytes";
        EXPECT_EQ(folder.read("bc3.cfg"), c.file) << "loading leaves the file alone";
    }
}

// The fresh folder has no bc3.cfg, so load_config shows the menu with defaults {1, 0, 1}, and 'Q'
// saves them.
TEST_F(ConfigTest, FirstRunShowsTheDefaultsAndQWritesThem)
{
    host.add_keys({'Q'});
    host.run([] { load_config(); });
    EXPECT_EQ(fields(), "Cheap|25|Yes");
    EXPECT_EQ(folder.read("bc3.cfg"), bytes({1, 0, 1}));
    EXPECT_TRUE(config_is({1, 0, 1}));
    EXPECT_EQ(host.keys_left(), 0u);
}

// From the defaults, '1' steps Cheap (1) to Good (2), '2' turns 50 lines on and '3' turns the
// frontend off. Lower-case 'q' then saves {2, 1, 0}, and the same values stay in memory for the
// run.
TEST_F(ConfigTest, FirstRunReadsTheMenusChoicesBackForThisRun)
{
    host.add_keys({'1', '2', '3', 'q'});
    host.run([] { load_config(); });
    EXPECT_EQ(folder.read("bc3.cfg"), bytes({2, 1, 0}));
    EXPECT_TRUE(config_is({2, 1, 0}));
}

TEST_F(ConfigTest, KeysChangeTheSettingsAndQSavesExactlyThreeBytes)
{
    std::vector<int> page_down(std::begin(PAGE_DOWN), std::end(PAGE_DOWN));
    std::vector<int> arrow_up_then_q(std::begin(ARROW_UP), std::end(ARROW_UP));
    arrow_up_then_q.push_back('Q');
    const std::string cheap_25_frontend = bytes({1, 0, 1});
    struct Case {
        const char* name;
        std::string file;  // loaded before the menu runs
        std::vector<int> keys;
        viewer_settings expected;
        const char* shown;  // the fields just before the leaving key
    } cases[] = {
        {"1 steps the type", cheap_25_frontend, {'1', 'Q'}, {2, 0, 1}, "Good |25|Yes"},
        {"Good wraps to None", bytes({2, 0, 1}), {'1', 'Q'}, {0, 0, 1}, "None |25|Yes"},
        {"1 three times returns",
         cheap_25_frontend,
         {'1', '1', '1', 'Q'},
         {1, 0, 1},
         "Cheap|25|Yes"},
        {"2 toggles", cheap_25_frontend, {'2', 'Q'}, {1, 1, 1}, "Cheap|50|Yes"},
        {"2 twice returns", cheap_25_frontend, {'2', '2', 'Q'}, {1, 0, 1}, "Cheap|25|Yes"},
        {"3 toggles", cheap_25_frontend, {'3', 'Q'}, {1, 0, 0}, "Cheap|25|No "},
        {"lower-case q leaves", bytes({0, 1, 0}), {'q'}, {0, 1, 0}, "None |50|No "},
        {"Page Down leaves like Q", bytes({2, 1, 1}), page_down, {2, 1, 1}, "Good |50|Yes"},
        {"other keys change nothing",
         cheap_25_frontend,
         {'4', 'x', KEY_ENTER, KEY_ESC, 'Q'},
         {1, 0, 1},
         "Cheap|25|Yes"},
        {"an extended key's codes count apart",
         cheap_25_frontend,
         arrow_up_then_q,
         {1, 0, 1},
         "Cheap|25|Yes"},
        {"bytes after the third are dropped",
         bytes({2, 0, 0, 1}),
         {'3', 'Q'},
         {2, 0, 1},
         "Good |25|Yes"},
        // Short files: no name for 255, which counts as switched on.
        {"empty file shown", "", {'Q'}, {255, 255, 255}, "     |50|Yes"},
        {"255 wraps to None", "", {'1', 'Q'}, {0, 255, 255}, "None |50|Yes"},
        {"2 turns 255 off", bytes({1}), {'2', 'Q'}, {1, 0, 255}, "Cheap|25|Yes"},
        {"3 turns 255 off", bytes({1, 0}), {'3', 'Q'}, {1, 0, 0}, "Cheap|25|No "},
        {"2 turns 7 off", bytes({1, 7, 1}), {'2', 'Q'}, {1, 0, 1}, "Cheap|25|Yes"},
    };
    // The console is reset in every case so one case's fields cannot show through into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_console();
        folder.write("bc3.cfg", c.file);
        host.add_keys(c.keys);
        HeadlessOutcome outcome = host.run([] {
            load_config();
            config_menu();
        });
        // Every case ends on a leaving key, so the menu must return without asking for more.
        EXPECT_FALSE(outcome.script_ended) << "the menu must leave on the last key";
        EXPECT_EQ(host.keys_left(), 0u);
        EXPECT_TRUE(config_is(c.expected));
        EXPECT_EQ(fields(), c.shown);
        // The file always holds exactly the three expected bytes, even when the loaded file was
        // longer, as with bytes({2, 0, 0, 1}).
        EXPECT_EQ(folder.read("bc3.cfg"),
                  bytes({c.expected.vga_type, c.expected.start_50_lines, c.expected.use_frontend}));
    }
}

TEST_F(ConfigTest, TypeAboveGoodClimbsThrough255ToNoneShowingNothingOnTheWay)
{
    // From 3, 252 presses reach 255 and one more wraps to None. A name
    // printed on the way would stay in the field, which nothing clears.
    std::vector<int> to_255(252, '1');
    to_255.push_back('Q');
    // Worked numbers: 3 + 252 = 255, which shows blanks. In the second run, 3 + 253 wraps to 0 and
    // prints "None " over those blanks.
    menu({3, 0, 1}, to_255);
    EXPECT_EQ(viewer_config.vga_type, 255);
    EXPECT_EQ(fields(), "     |25|Yes");
    EXPECT_EQ(folder.read("bc3.cfg"), bytes({255, 0, 1}));

    std::vector<int> to_none(253, '1');
    to_none.push_back('Q');
    menu({3, 0, 1}, to_none);
    EXPECT_EQ(viewer_config.vga_type, 0);
    EXPECT_EQ(fields(), "None |25|Yes");
}

TEST_F(ConfigTest, ValuesArePrintedGreenAfterTheBrackets)
{
    menu({2, 1, 0}, {'Q'});
    for (int row : {VGA_TYPE_ROW, SCREEN_MODE_ROW, FRONTEND_ROW}) {
        // '[' stands just before each field, and ']' just after its width of 5, 2 or 3 columns.
        EXPECT_EQ(screen_character(FIELD_COLUMN - 1, row), '[');
        EXPECT_EQ(screen_attribute(FIELD_COLUMN, row), FIELD_ATTRIBUTE);
        EXPECT_EQ(screen_attribute(FIELD_COLUMN + 1, row), FIELD_ATTRIBUTE);
    }
    EXPECT_EQ(screen_character(FIELD_COLUMN + 5, VGA_TYPE_ROW), ']');
    EXPECT_EQ(screen_character(FIELD_COLUMN + 2, SCREEN_MODE_ROW), ']');
    EXPECT_EQ(screen_character(FIELD_COLUMN + 3, FRONTEND_ROW), ']');
    EXPECT_EQ(text_attribute(), FIELD_ATTRIBUTE) << "the attribute stays green after the menu";
}

TEST_F(ConfigTest, MenuCoversOnlyItsBoxAndLeavesTheRestOfTheDisplay)
{
    // The box's edges in 1-based columns and rows, inclusive.
    constexpr int LEFT = 8, RIGHT = 64, TOP = 6, BOTTOM = 15;
    uint8_t* memory = text_memory();
    // A pattern fills the whole display, so every byte outside the box can be checked as unchanged
    // afterwards.
    for (int i = 0; i < SCREEN_80X25_BYTES; ++i) memory[i] = static_cast<uint8_t>(i * 7 + 3);
    std::vector<uint8_t> before(memory, memory + SCREEN_80X25_BYTES);
    menu({1, 0, 1}, {'Q'});
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            size_t at = static_cast<size_t>((row - 1) * ROW_BYTES + (column - 1) * CELL_BYTES);
            bool inside = row >= TOP && row <= BOTTOM && column >= LEFT && column <= RIGHT;
            // Field cells hold the menu's values rather than the image, so they are left out of
            // both checks.
            bool field = (row == VGA_TYPE_ROW && column < FIELD_COLUMN + 5) ||
                         (row == SCREEN_MODE_ROW && column < FIELD_COLUMN + 2) ||
                         (row == FRONTEND_ROW && column < FIELD_COLUMN + 3);
            field = field && column >= FIELD_COLUMN;
            // Inside the box: the image's cell, 5 rows up and 7 columns left.
            size_t image_at =
                static_cast<size_t>((row - 1 - 5) * ROW_BYTES + (column - 1 - 7) * CELL_BYTES);
            if (!inside) {
                ASSERT_EQ(memory[at], before[at]) << "row " << row << " column " << column;
                ASSERT_EQ(memory[at + 1], before[at + 1]) << "row " << row << " column " << column;
            } else if (!field) {
                ASSERT_EQ(memory[at], config_screen[image_at])
                    << "row " << row << " column " << column;
                ASSERT_EQ(memory[at + 1], config_screen[image_at + 1])
                    << "row " << row << " column " << column;
            }
        }
    }
}

// Starting from the defaults {1, 0, 1}, keys '2' and '3' give {1, 1, 0}. The save fails, but these
// values stay in memory, and config_save_failed reports the failure.
TEST_F(ConfigTest, UnwritableFileLeavesTheMenusSettingsInMemory)
{
    // A link to nowhere: the file is missing, and none is made through it.
    ASSERT_EQ(symlink("nowhere/bc3.cfg", "bc3.cfg"), 0);
    host.add_keys({'2', '3', 'Q'});
    HeadlessOutcome outcome = host.run([] { load_config(); });
    EXPECT_FALSE(outcome.script_ended);
    EXPECT_TRUE(config_is({1, 1, 0}));
    EXPECT_TRUE(config_save_failed());
}

}  // namespace
