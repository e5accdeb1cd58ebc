/*
 * Drives brindlecap_main end to end on a headless host and checks what the user sees. It covers
 * which command the first argument picks, that every command hands back the user's screen and
 * cursor, and the first-run settings menu. It also covers the walk over files, folders, packs and
 * standard input, and the messages kept for after the run. WatchingHost snapshots all 25 rows each
 * time the program reads a key, and shows, command_seen and pictures_viewed judge a run only from
 * those snapshots and the final screen. Each case calls fresh_machine first, so host, console and
 * program state start anew, while files in the scratch folder remain unless a case rewrites or
 * removes them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/dos.h"
#include "console/memory_volume.h"
#include "console/vga.h"
#include "console/volume_table.h"
#include "host/headless/headless_host.h"
#include "program/author/author.h"
#include "program/config/config.h"
#include "program/options/options.h"
#include "program/screens/screens.h"
#include "program/shell/file_list.h"
#include "program/shell/shell.h"
#include "program/viewer/viewer.h"
#include "program/viewer/viewer_state.h"
#include "support/pack_writer.h"
#include "support/scratch_folder.h"
#include "support/screen.h"

namespace {

// Kept away from where the usage screen leaves the cursor (column 1, row 20), so a check that the
// user's cursor came back cannot pass by chance.
constexpr int USER_CURSOR_COLUMN = 17;
constexpr int USER_CURSOR_ROW = 9;
// 80 columns by 25 rows, two bytes a cell, so this is the whole 80x25 text page that the restore
// checks compare.
constexpr size_t USER_SCREEN_BYTES = 4000;

// What the display showed each time the program waited for a key.
struct key_wait {
    // Each row is SCREEN_COLUMNS characters plus a newline, so row r starts at (r - 1) *
    // (SCREEN_COLUMNS + 1); shows depends on this layout.
    std::string text;  // rows 1-25, a line each
    // Taken separately because text holds only rows 1 to 25, yet a wait in 50-row mode must still
    // be told from one in 25-row mode.
    int rows;
};

class WatchingHost : public HeadlessHost {
public:
    // The snapshot is taken before the base class hands out the key, so it records what was on
    // screen while the program waited, not what the key then caused.
    int read_key_byte() override
    {
        std::string text;
        for (int row = 1; row <= 25; ++row) text += screen_text(1, row, SCREEN_COLUMNS) + "\n";
        waits.push_back({text, screen_rows()});
        return HeadlessHost::read_key_byte();
    }
    // One entry per key read, in order; tests count these to learn how often the program stopped
    // for input.
    std::vector<key_wait> waits;
};

// Whether `text` stands at a console position (from 1) of a screen's rows.
bool shows(const std::string& screen, int column, int row, const std::string& text)
{
    // Row 3, for example, starts at 2 * (SCREEN_COLUMNS + 1) in the joined text; column 1 is
    // offset 0 within that row.
    size_t line_start = static_cast<size_t>(row - 1) * (SCREEN_COLUMNS + 1);
    return screen.compare(line_start + static_cast<size_t>(column - 1), text.size(), text) == 0;
}

// Building from ints lets config contents hold zero bytes, which a string literal would cut short
// at its first NUL.
std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values) text += static_cast<char>(value);
    return text;
}

// Three-byte settings files; later tests fill byte 0 as the VGA type and byte 1 as the 50-line
// start. These two differ only in the third byte, and the runs below show the 1 there bringing up
// the file list.
const std::string CHEAP_25_FRONTEND = bytes({1, 0, 1});
const std::string CHEAP_25_WALK = bytes({1, 0, 0});

// Pairs how the host's run ended with main's return value; status stays -1 if the run ended before
// main returned.
struct run_result {
    HeadlessOutcome outcome;
    int status = -1;  // what brindlecap_main returned, when it did
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_machine(); }

    // Called at the start of every case so keys, recorded waits and program globals from an
    // earlier run cannot leak into the next one's checks.
    void fresh_machine()
    {
        host = std::make_unique<WatchingHost>();
        attach_host(host.get());
        reset_console();
        reset_program_state();
    }

    // Prepends "bc" as argv[0] and ends argv with a null pointer as C's main expects. The pointers
    // stay valid because `arguments` is a local copy that is not resized during the run. Keys are
    // queued before the run so the program reads them in the given order.
    run_result run(std::vector<std::string> arguments, std::vector<int> keys = {})
    {
        arguments.insert(arguments.begin(), "bc");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        host->add_keys(keys);
        run_result result;
        result.outcome = host->run([&] {
            result.status = brindlecap_main(static_cast<int>(arguments.size()), argv.data());
        });
        return result;
    }

    // The user's screen before the run: a pattern in every byte, the cursor
    // somewhere in the middle.
    std::vector<uint8_t> draw_user_screen()
    {
        // Byte i holds (i * 13 + 5) mod 256, e.g. 5, 18, 31 for bytes 0 to 2, so glyphs and
        // attributes vary and no blank or program-drawn screen can match by accident.
        uint8_t* memory = text_memory();
        for (size_t i = 0; i < USER_SCREEN_BYTES; ++i) memory[i] = static_cast<uint8_t>(i * 13 + 5);
        position_cursor(USER_CURSOR_COLUMN, USER_CURSOR_ROW);
        // Returns a copy so the caller can compare text memory against it after the run.
        return std::vector<uint8_t>(memory, memory + USER_SCREEN_BYTES);
    }

    std::unique_ptr<WatchingHost> host;
    // Tests mix folder.write with plain relative calls such as mkdir, symlink and std::remove on
    // the same names, so they rely on both meaning the same place.
    ScratchFolder folder;
};

bool screen_is_image(const uint8_t* image)
{
    return std::memcmp(text_memory(), image, SCREEN_80X25_BYTES) == 0;
}

// Which command a run started with, told from what it showed.
std::string command_seen(const WatchingHost& host)
{
    std::string final_screen;
    for (int row = 1; row <= 25; ++row) final_screen += screen_text(1, row, SCREEN_COLUMNS) + "\n";
    // A command that never waits for a key is judged by the final screen instead. The checks run
    // in order: the author title anywhere, the config title at column 33 row 8, then the
    // frontend's "Filename" label.
    std::string first = host.waits.empty() ? final_screen : host.waits.front().text;
    if (first.find("Author Code Adder") != std::string::npos) return "add-author";
    if (shows(first, 33, 8, "Config")) return "config";
    if (shows(first, 3, 11, "Filename")) return "file specification";
    // Usage is recognised only when no key was read, since that screen is left in place and the
    // program returns at once.
    if (host.waits.empty() && screen_is_image(usage_screen)) return "usage";
    return "unknown";
}

// Only the first argument is looked at: "-C -A" is config and "pic.ans -C" is a file
// specification. A switch is exactly '-' or '/' plus a letter in either case, so "/A5", "-C1",
// "--c" and "-" all fall through to file specification.
TEST_F(ShellTest, FirstArgumentPicksTheCommandInTableOrder)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* command;
    } cases[] = {
        {{}, "usage"},
        {{"-C"}, "config"},
        {{"/C"}, "config"},
        {{"-c"}, "config"},
        {{"/c"}, "config"},
        {{"-C", "-A"}, "config"},
        {{"-A", "pic.ans"}, "add-author"},
        {{"/A", "pic.ans"}, "add-author"},
        {{"-a", "pic.ans"}, "add-author"},
        {{"/a"}, "add-author"},
        {{"pic.ans"}, "file specification"},
        {{"pic.ans", "-C"}, "file specification"},
        {{"/Px"}, "file specification"},
        {{"/?"}, "usage"},
        {{"/?", "-C"}, "usage"},
        {{"/A5"}, "file specification"},
        {{"/Ax"}, "file specification"},
        {{"-C1"}, "file specification"},
        {{"--c"}, "file specification"},
        {{"C"}, "file specification"},
        {{"-"}, "file specification"},
        {{""}, "file specification"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Each argument is bracketed so the empty-string case still shows up in the trace as "[]".
        for (const std::string& argument : c.arguments) shown += "[" + argument + "] ";
        SCOPED_TRACE(shown);
        fresh_machine();
        // Rewritten each case so every run starts from the same settings, whatever an earlier
        // config run saved.
        folder.write("bc3.cfg", CHEAP_25_FRONTEND);
        folder.write("pic.ans", "picture");
        run(c.arguments);
        EXPECT_EQ(command_seen(*host), c.command);
    }
}

TEST_F(ShellTest, NoArgumentLeavesTheUsageScreenWithTheCursorBelowIt)
{
    folder.write("bc3.cfg", CHEAP_25_FRONTEND);
    // The patterned screen underneath means the image check below passes only if the usage screen
    // covered every byte.
    draw_user_screen();
    run_result result = run({});
    EXPECT_TRUE(screen_is_image(usage_screen)) << dump_screen(1, 25);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(cursor_column(), 1);
    // The cursor rests just below the usage text rather than where the user left it, because this
    // screen stays up after the program returns.
    EXPECT_EQ(cursor_row(), 20);
    EXPECT_EQ(screen_rows(), 25);
    EXPECT_EQ(cursor_shape(), CURSOR_NORMAL);
    EXPECT_STREQ(closing_message(), "");
}

TEST_F(ShellTest, EveryCommandPutsTheUsersScreenAndCursorBack)
{
    struct Case {
        const char* name;
        std::string config;
        std::vector<std::string> arguments;
        std::vector<int> keys;
        int user_mode;
        int status;
    } cases[] = {
        {"config menu", CHEAP_25_FRONTEND, {"-C"}, {'Q'}, TEXT_MODE_80X25, 0},
        {"frontend", CHEAP_25_FRONTEND, {"*.ans"}, {KEY_ESC}, TEXT_MODE_80X25, 0},
        {"frontend in 80x50", bytes({1, 1, 1}), {"*.ans"}, {KEY_ESC}, TEXT_MODE_80X25, 0},
        {"a picture from the list",
         CHEAP_25_FRONTEND,
         {"*.ans"},
         {KEY_ENTER, KEY_ESC, KEY_ESC},
         TEXT_MODE_80X25,
         0},
        {"walk left with Enter", CHEAP_25_WALK, {"*.ans"}, {KEY_ENTER}, TEXT_MODE_80X25, 0},
        {"walk left with Esc", CHEAP_25_WALK, {"pic.ans"}, {KEY_ESC}, TEXT_MODE_80X25, 0},
        {"walk in 80x50", bytes({2, 1, 0}), {"pic.ans"}, {KEY_ENTER}, TEXT_MODE_80X25, 0},
        {"user in 80x50", CHEAP_25_WALK, {"pic.ans"}, {KEY_ENTER}, TEXT_MODE_80X50, 0},
        {"nothing matches", CHEAP_25_WALK, {"*.none"}, {}, TEXT_MODE_80X25, 1},
        {"add author",
         CHEAP_25_WALK,
         {"-A", "pic.ans"},
         {'M', 'e', KEY_ENTER, '2', 'D', KEY_ENTER, 'n'},
         TEXT_MODE_80X25,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_machine();
        folder.write("bc3.cfg", c.config);
        // The picture clears the screen and sets a background colour with standard ANSI sequences,
        // so any byte not put back shows as a difference.
        folder.write("pic.ans", "\x1b[2J\x1b[44mpicture\r\n");
        // The user's mode is set before drawing, so the pattern is laid down in that mode; only
        // the first USER_SCREEN_BYTES bytes are compared afterward.
        set_text_mode(c.user_mode);
        std::vector<uint8_t> user_screen = draw_user_screen();
        run_result result = run(c.arguments, c.keys);
        // A run that ran out of scripted keys or exited has not returned through main, so nothing
        // later in the case would mean anything; this stops the test.
        ASSERT_FALSE(result.outcome.script_ended || result.outcome.exited);
        // Each case's keys are exactly what its command reads; a leftover key means the run ended
        // sooner than expected.
        EXPECT_EQ(host->keys_left(), 0u);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(std::equal(user_screen.begin(), user_screen.end(), text_memory()))
            << dump_screen(1, 25);
        EXPECT_EQ(cursor_column(), USER_CURSOR_COLUMN);
        EXPECT_EQ(cursor_row(), USER_CURSOR_ROW);
        EXPECT_EQ(screen_rows(), 25);
        EXPECT_EQ(cursor_shape(), CURSOR_NORMAL);
        EXPECT_FALSE(direct_video());
        EXPECT_EQ(crtc_display_start(), 0);
    }
}

TEST_F(ShellTest, StartUpHidesTheCursorAndWorksInDirectVideo)
{
    folder.write("bc3.cfg", CHEAP_25_WALK);
    // start_up is run alone inside the host so its effects can be inspected before shut_down
    // undoes them outside the run.
    host->run([] { start_up(); });
    EXPECT_TRUE(direct_video());
    EXPECT_EQ(cursor_shape(), CURSOR_HIDDEN);
    EXPECT_NE(file_buffer, nullptr);
    shut_down();
    EXPECT_EQ(file_buffer, nullptr);
    // Shows that shut_down released the file buffer and nothing else is still held on the far
    // heap.
    EXPECT_EQ(far_free_bytes(), FAR_HEAP_BYTES) << "the file buffer goes back at shut-down";
}

TEST_F(ShellTest, FirstRunShowsTheMenuBeforeTheCommand)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<int> keys;
        std::vector<const char*> screens;  // what each key wait showed
        int status;
    } cases[] = {
        {{"-C"}, {'Q', 'Q'}, {"menu", "menu"}, 0},
        {{}, {'Q'}, {"menu"}, 0},
        // The defaults turn the frontend on; its list finds nothing here.
        {{"*.ans"}, {'Q', 'x'}, {"menu", "frontend"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no argument" : c.arguments[0]);
        fresh_machine();
        // Because the scratch folder persists across cases, the settings saved by the previous
        // case must be removed to reach the first-run path again.
        std::remove("bc3.cfg");
        std::vector<uint8_t> user_screen = draw_user_screen();
        run_result result = run(c.arguments, c.keys);
        EXPECT_EQ(result.status, c.status);
        ASSERT_EQ(host->waits.size(), c.screens.size());
        for (size_t i = 0; i < c.screens.size(); ++i) {
            const std::string& screen = host->waits[i].text;
            // Counted as the menu only when the title and all three default values show together.
            bool menu = shows(screen, 33, 8, "Config") && shows(screen, 45, 10, "Cheap") &&
                        shows(screen, 45, 11, "25") && shows(screen, 45, 12, "Yes");
            EXPECT_EQ(menu                               ? "menu"
                      : shows(screen, 3, 11, "Filename") ? "frontend"
                                                         : "other",
                      std::string(c.screens[i]))
                << "key wait " << i << "\n"
                << screen;
        }
        // Whatever the command, the first run leaves the defaults saved, and they match
        // CHEAP_25_FRONTEND.
        EXPECT_EQ(folder.read("bc3.cfg"), CHEAP_25_FRONTEND);
        // With no argument the usage screen stays up by design, so the user's screen is not
        // expected back.
        if (!c.arguments.empty()) {
            EXPECT_TRUE(std::equal(user_screen.begin(), user_screen.end(), text_memory()))
                << "the screen was saved before the menu covered it" << dump_screen(1, 25);
        }
    }
}

TEST_F(ShellTest, StartingRowCountComesFromTheSettingBeforeTheFrontend)
{
    struct Case {
        int start_50_lines;
        int rows;
    } cases[] = {{1, 50}, {0, 25}, {2, 25}, {255, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start_50_lines);
        fresh_machine();
        // Only the value 1 in the middle byte starts in 50 rows; 0, 2 and 255 all fall back to 25.
        // The frontend then waits once for the 'x'.
        folder.write("bc3.cfg", bytes({1, c.start_50_lines, 1}));
        run({"*.ans"}, {'x'});
        ASSERT_EQ(host->waits.size(), 1u);
        EXPECT_EQ(host->waits[0].rows, c.rows);
        EXPECT_TRUE(shows(host->waits[0].text, 3, 11, "Filename"))
            << "the frontend fills the top 25 rows";
        // The chosen mode is kept in fifty_line_mode even though the run ends back at 25 rows.
        EXPECT_EQ(fifty_line_mode, c.rows == 50 ? 1 : 0);
        EXPECT_EQ(screen_rows(), 25);
    }
}

TEST_F(ShellTest, ScrollSpeedStartsFromTheVgaType)
{
    struct Case {
        int vga_type;
        uint16_t speed;
    } cases[] = {{0, 0}, {1, 1}, {2, 6}, {3, 0}, {255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vga_type);
        fresh_machine();
        folder.write("bc3.cfg", bytes({c.vga_type, 0, 0}));
        host->run([] { start_up(); });
        EXPECT_EQ(scroll_speed, c.speed);
    }
}

// The first row of the picture shown at each wait for a key, without the
// blanks after it.
std::vector<std::string> pictures_viewed(const WatchingHost& host)
{
    std::vector<std::string> viewed;
    for (const key_wait& wait : host.waits) {
        std::string first_row = wait.text.substr(0, SCREEN_COLUMNS);
        // Trailing dots and spaces are cut; a row made only of them gives find_last_not_of npos,
        // and npos + 1 wraps to 0, giving an empty string.
        viewed.push_back(first_row.substr(0, first_row.find_last_not_of(". ") + 1));
    }
    return viewed;
}

TEST_F(ShellTest, WalkViewsEveryArgumentsMatchesInOrderFromTheirFolders)
{
    mkdir("sub", 0755);
    folder.write("b.ans", "picture b");
    folder.write("a.ans", "picture a");
    folder.write("sub/d.ans", "picture sub/d");
    folder.write("sub/c.ans", "picture sub/c");
    folder.write("sub/.hidden.ans", "hidden");
    folder.write("sub/e.txt", "not a picture");
    // A folder named like a picture, a hidden file and a .txt file must all be passed over by the
    // "*.ans" pattern.
    mkdir("sub/f.ans", 0755);
    folder.write("bc3.cfg", CHEAP_25_WALK);
    const std::vector<std::string> arguments = {"sub/*.ans", "b.ans", "none*.ans", "a.ans"};

    // One Enter per picture viewed. Arguments are taken in the given order, and each pattern's
    // matches are sorted by name, so "sub/c" comes before "sub/d".
    run_result result = run(arguments, {KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER});
    EXPECT_EQ(pictures_viewed(*host), (std::vector<std::string>{"picture sub/c", "picture sub/d",
                                                                "picture b", "picture a"}));
    // The others were shown, yet the one that matched nothing is named.
    EXPECT_EQ(result.status, 1);
    EXPECT_STREQ(closing_message(), "No file matches \"none*.ans\".\n");
    EXPECT_FALSE(result.outcome.script_ended);

    fresh_machine();
    // Esc on the second picture ends the walk, so none*.ans is never reached and the status stays
    // 0.
    result = run(arguments, {KEY_ENTER, KEY_ESC, KEY_ENTER});
    EXPECT_EQ(host->waits.size(), 2u) << "Esc ends the whole walk";
    EXPECT_EQ(host->keys_left(), 1u);
    EXPECT_EQ(result.status, 0) << "what comes after the Esc is never looked for";
    EXPECT_STREQ(closing_message(), "");
}

// A mistyped name among good ones, before them, after them, or spelt out
// twice: each specification that matched nothing is named once the run is
// over, in the order given, and the status says so, also after an Esc.
TEST_F(ShellTest, EverySpecificationThatMatchesNothingIsNamed)
{
    // Written once before the loop; fresh_machine leaves the folder alone, so a.ans stays for
    // every case.
    folder.write("bc3.cfg", CHEAP_25_WALK);
    folder.write("a.ans", "picture a");
    struct Case {
        std::vector<std::string> arguments;
        std::vector<int> keys;
        std::vector<std::string> viewed;
        const char* closing;
    } cases[] = {
        {{"a.ans", "typo.ans"}, {KEY_ENTER}, {"picture a"}, "No file matches \"typo.ans\".\n"},
        {{"typo.ans", "a.ans", "*.none"},
         {KEY_ENTER},
         {"picture a"},
         "No file matches \"typo.ans\" \"*.none\".\n"},
        {{"typo.ans", "a.ans"}, {KEY_ESC}, {"picture a"}, "No file matches \"typo.ans\".\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        fresh_machine();
        // Unmatched specifications are gathered into one closing line in argument order, even when
        // Esc ended the walk after they were met.
        run_result result = run(c.arguments, c.keys);
        EXPECT_EQ(pictures_viewed(*host), c.viewed);
        EXPECT_EQ(result.status, 1);
        EXPECT_STREQ(closing_message(), c.closing);
    }
}

TEST_F(ShellTest, AFolderShowsEveryPlainFileInItInNameOrder)
{
    mkdir("art", 0755);
    mkdir("art/inner", 0755);
    folder.write("art/b.ans", "picture b");
    folder.write("art/a.txt", "picture a");
    folder.write("art/NOEXT", "picture noext");
    folder.write("art/.hidden", "hidden");
    folder.write("art/inner/c.ans", "inner");
    folder.write("bc3.cfg", CHEAP_25_WALK);
    ASSERT_EQ(symlink("art", "linked"), 0);
    for (const char* argument : {"art", "art/", "linked"}) {
        fresh_machine();
        // Byte order sorts "NOEXT" first, since 'N' (0x4E) comes before 'a' (0x61); the hidden
        // file and the inner folder are skipped. A trailing slash and a link to the folder behave
        // the same.
        run_result result = run({argument}, {KEY_ENTER, KEY_ENTER, KEY_ENTER});
        EXPECT_EQ(pictures_viewed(*host),
                  (std::vector<std::string>{"picture noext", "picture a", "picture b"}))
            << argument;
        EXPECT_EQ(result.status, 0);
    }
    fresh_machine();
    // "art/inner/.." resolves to art; Esc on the first picture ends the walk with status 0.
    EXPECT_EQ(run({"art/inner/.."}, {KEY_ESC}).status, 0) << "any path to a folder";
    mkdir("empty", 0755);
    fresh_machine();
    // An empty folder counts as a specification that matched nothing.
    EXPECT_EQ(run({"empty"}).status, 1);
    EXPECT_STREQ(closing_message(), "No file matches \"empty\".\n");
}

// A pack is walked as the folder it would be unpacked into, named or met in
// a folder, and the status panel names each picture "pack.zip:NAME".
TEST_F(ShellTest, APackIsWalkedLikeAFolderOfItsFiles)
{
    mkdir("art", 0755);
    folder.write("art/a.ans", "picture a");
    folder.write("art/c.ans", "picture c");
    ASSERT_TRUE(write_pack("art/b.zip", {{"two/y.ans", "picture by"}, {"x.ans", "picture bx"}}));
    // Both packs sit in art with the plain files; "b.7z" sorts before "b.zip" because '7' is below
    // 'z'.
    ASSERT_TRUE(write_pack("art/b.7z", {{"z.ans", "picture bz"}}));
    folder.write("bc3.cfg", CHEAP_25_WALK);
    // In name order: "two/y.ans" before "x.ans".
    const std::vector<std::string> in_folder = {"picture a", "picture bz", "picture by", "picture bx",
                                                "picture c"};
    struct Case {
        const char* argument;
        std::vector<std::string> viewed;
    } cases[] = {
        {"art", in_folder},
        {"art/*.*", in_folder},
        {"art/b.zip", {"picture by", "picture bx"}},
        {"art/b.zip/TWO/*.ANS", {"picture by"}},
    };
    for (const Case& c : cases) {
        fresh_machine();
        // One Enter per expected picture, so a walk that shows more or fewer leaves keys over or
        // waits with none.
        run_result result = run({c.argument}, std::vector<int>(c.viewed.size(), KEY_ENTER));
        EXPECT_EQ(pictures_viewed(*host), c.viewed) << c.argument;
        EXPECT_EQ(result.status, 0) << c.argument;
    }
    fresh_machine();
    // 'S' at the first wait brings up the status panel, seen at the second wait. The name before
    // the colon is the pack's own, without its folder.
    run({"art/b.zip/two/y.ans"}, {'S', KEY_ESC, KEY_ESC});
    ASSERT_EQ(host->waits.size(), 3u);
    EXPECT_NE(host->waits[1].text.find(" Filename [b.zip:two/y.ans "), std::string::npos)
        << host->waits[1].text;
}

TEST_F(ShellTest, APackThatCannotBeReadIsOneLineAndTheWalkGoesOn)
{
    folder.write("a.ans", "picture a");
    // Starts with the zip local-header signature, then stops, so it is taken as a pack and found
    // damaged.
    folder.write("b.zip", "PK\x03\x04 cut short");
    ASSERT_TRUE(write_pack("c.zip", {{"s.ans", "secret"}}, "encryption=zipcrypt"));
    folder.write("d.ans", "picture d");
    folder.write("bc3.cfg", CHEAP_25_WALK);
    // Two Enters for the two readable pictures; each unreadable pack adds one closing line, yet
    // the status stays 0, unlike an unmatched specification.
    run_result result = run({"a.ans", "*.zip", "d.ans"}, {KEY_ENTER, KEY_ENTER});
    EXPECT_EQ(pictures_viewed(*host), (std::vector<std::string>{"picture a", "picture d"}));
    EXPECT_EQ(result.status, 0);
    std::string closing = closing_message();
    EXPECT_EQ(std::count(closing.begin(), closing.end(), '\n'), 2) << closing;
    EXPECT_NE(closing.find("Could not open \"b.zip\": a damaged pack ("), std::string::npos) << closing;
    EXPECT_NE(closing.find("Could not open \"c.zip/s.ans\": an encrypted entry.\n"), std::string::npos)
        << closing;
}

// A file with a bad byte: whatever reading reaches it fails, the picture
// is left, the walk goes on, and once the run is over the user reads why.
// The exact reading never reads between the 64000 bytes it loads and the
// tail a SAUCE block is looked for in; every other reading does.
TEST_F(ShellTest, AFileThatFailsToReadIsNamedAfterTheRunAndTheWalkGoesOn)
{
    constexpr size_t PICTURE_BYTES = 100000;
    constexpr uint64_t IN_THE_HEAD = 10;
    // The file is 100000 bytes, so offset 70000 lies beyond the 64000-byte head yet is still short
    // of the tail read for SAUCE.
    constexpr uint64_t PAST_THE_HEAD = 70000;  // nor in the tail
    constexpr uint64_t A_SECOND_US = 1000000;
    const std::string ansi = "bad picture" + std::string(PICTURE_BYTES, ' ');
    const std::string binary_text = std::string(PICTURE_BYTES, '\x07');
    const std::string NOT_READ = "Could not read \"mem/bad\": Input/output error.\n";
    enum class reading { exact, modern, animated };
    struct Case {
        const char* name;
        // Refers to ansi and binary_text, which outlive the case array.
        const std::string& bytes;
        const char* extension;
        uint64_t bad_byte;
        reading read;
        std::vector<std::string> viewed;
        std::string closing;
    } cases[] = {
        {"in the head", ansi, ".ans", IN_THE_HEAD, reading::exact, {"good"}, NOT_READ},
        {"past the head, exact",
         ansi,
         ".ans",
         PAST_THE_HEAD,
         reading::exact,
         {"bad picture", "good"},
         ""},
        {"past the head, modern", ansi, ".ans", PAST_THE_HEAD, reading::modern, {"good"}, NOT_READ},
        {"past the head, played",
         ansi,
         ".ans",
         PAST_THE_HEAD,
         reading::animated,
         {"good"},
         NOT_READ},
        {"another format, read whole",
         binary_text,
         ".bin",
         PAST_THE_HEAD,
         reading::exact,
         {"good"},
         NOT_READ},
    };
    folder.write("good.ans", "good");
    folder.write("bc3.cfg", CHEAP_25_WALK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_machine();
        memory_volume disk("mem");
        // The third argument is the offset whose read fails on this in-memory volume.
        disk.add_file(std::string("bad") + c.extension, c.bytes, c.bad_byte);
        mount_volume(&disk);
        program_options.modern = c.read == reading::modern;
        program_options.animate = c.read == reading::animated;
        // The whole file is due in a millisecond; the keys come a second
        // in, so that a play is not ended by one before it reads on.
        program_options.pace = {static_cast<uint32_t>(PICTURE_BYTES), 1};
        // One Enter per picture expected to be viewed, all due at one second of virtual time.
        host->add_keys_at(A_SECOND_US, std::vector<int>(c.viewed.size(), KEY_ENTER));
        run_result result = run({std::string("mem/bad") + c.extension, "good.ans"});
        EXPECT_EQ(pictures_viewed(*host), c.viewed);
        EXPECT_EQ(result.status, 0);
        std::string closing = c.closing;
        // The extension goes just before the closing quote, e.g. "mem/bad" becomes "mem/bad.ans"
        // in the message.
        if (!closing.empty()) closing.insert(closing.find("\": "), c.extension);
        EXPECT_EQ(closing_message(), closing);
        // Unmounted before disk is destroyed at the end of the iteration.
        unmount_volume(&disk);
    }
    // From the frontend's list too: the file lists with no size, as one
    // that cannot be opened; Enter on it brings the list back.
    fresh_machine();
    folder.write("bc3.cfg", CHEAP_25_FRONTEND);
    memory_volume disk("mem");
    disk.add_file("bad.ans", ansi, IN_THE_HEAD);
    mount_volume(&disk);
    // In the frontend the bad file is listed; Enter on it brings the list back for a second wait,
    // and Esc ends the run.
    run_result result = run({"mem/bad.ans"}, {KEY_ENTER, KEY_ESC});
    ASSERT_EQ(host->waits.size(), 2u);
    EXPECT_TRUE(shows(host->waits[0].text, FILENAME_COLUMN, LIST_TOP_ROW, "bad.ans"));
    // The size column stays blank all the way to the author column.
    EXPECT_TRUE(shows(host->waits[0].text, SIZE_COLUMN, LIST_TOP_ROW,
                      std::string(AUTHOR_COLUMN - SIZE_COLUMN, ' ')));
    EXPECT_EQ(result.status, 0);
    EXPECT_STREQ(closing_message(), "Could not read \"mem/bad.ans\": Input/output error.\n");
    unmount_volume(&disk);
}

// Standard input replaced for one test by a file or a pipe.
class StandardInput {
public:
    // The original standard input is kept in saved_. The given descriptor is then moved onto
    // descriptor 0 and closed, so only standard input holds it.
    explicit StandardInput(int descriptor) : saved_(dup(STDIN_FILENO))
    {
        dup2(descriptor, STDIN_FILENO);
        close(descriptor);
    }
    ~StandardInput()
    {
        // Puts the original standard input back for later tests and drops the saved copy.
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

TEST_F(ShellTest, DashViewsStandardInputReadOnceToItsEnd)
{
    folder.write("bc3.cfg", CHEAP_25_WALK);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // More than the pipe holds and more than a file's share: the writer is
    // never left blocked, and the first 64000 bytes are the picture.
    std::string picture = "from a pipe" + std::string(70000, ' ');
    // The write can finish only as the program drains the pipe, so it runs on its own thread while
    // main reads.
    std::thread writer([&] {
        ASSERT_EQ(write(ends[1], picture.data(), picture.size()), ssize_t(picture.size()));
        close(ends[1]);
    });
    StandardInput from_pipe(ends[0]);
    run_result result = run({"-", "-"}, {KEY_ENTER, KEY_ENTER});
    // Joined after the run, once the program has read the pipe to its end and the writer has
    // closed its end.
    writer.join();
    // The pipe can be read only once, yet both "-" arguments show the picture, so the first
    // reading is reused.
    EXPECT_EQ(pictures_viewed(*host), (std::vector<std::string>{"from a pipe", "from a pipe"}));
    EXPECT_EQ(result.status, 0);
}

TEST_F(ShellTest, DashReadsAFileGivenAsStandardInputAndSaysWhenItCannot)
{
    folder.write("bc3.cfg", CHEAP_25_WALK);
    folder.write("picture.ans", "from a file");
    {
        // The inner scope restores standard input before the next part of the test replaces it
        // again.
        StandardInput from_file(open("picture.ans", O_RDONLY));
        run_result result = run({"-"}, {KEY_ENTER});
        EXPECT_EQ(pictures_viewed(*host), std::vector<std::string>{"from a file"});
        EXPECT_EQ(result.status, 0);
    }
    fresh_machine();
    // A folder cannot be read as a picture.
    StandardInput from_folder(open(".", O_RDONLY | O_DIRECTORY));
    // Descriptor 0 is a directory, so the read fails before any key wait, and this is reported
    // after the run.
    run_result result = run({"-"}, {KEY_ENTER});
    EXPECT_TRUE(host->waits.empty());
    EXPECT_EQ(result.status, 1);
    EXPECT_STREQ(closing_message(), "Could not read a picture from standard input.\n");
}

TEST_F(ShellTest, WalkThatMatchesNothingSaysSoAfterTheRun)
{
    folder.write("bc3.cfg", CHEAP_25_WALK);
    run_result result = run({"*.none", "dir/x\x1b[2J.ans"});
    EXPECT_TRUE(host->waits.empty());
    EXPECT_EQ(result.status, 1);
    // The escape byte in the argument is written out as the four characters \x1B, so the message
    // cannot move the terminal's cursor or clear its screen.
    EXPECT_STREQ(closing_message(), "No file matches \"*.none\" \"dir/x\\x1B[2J.ans\".\n");
}

// The usage screen's "BC filespec [/Axx] [/Pxx]": the switches after the
// first specification set the run's options and are no specifications.
TEST_F(ShellTest, DosSwitchesAfterTheFilesAreTakenOutOfTheWalk)
{
    folder.write("bc3.cfg", CHEAP_25_WALK);
    // "/P12" turns on preview at 12 ms and "/a5" turns on animation at 5 ms a byte. "/Px" is no
    // valid switch, so it stays a specification and is named.
    run_result result = run({"*.none", "/P12", "/a5", "/Px"});
    EXPECT_TRUE(program_options.preview);
    EXPECT_EQ(program_options.preview_ms, 12);
    EXPECT_TRUE(program_options.animate);
    EXPECT_EQ(program_options.pace.milliseconds, 5u) << "a byte every 5 ms";
    EXPECT_EQ(result.status, 1);
    EXPECT_STREQ(closing_message(), "No file matches \"*.none\" \"/Px\".\n");
}

TEST_F(ShellTest, OutOfMemoryIsReportedAndTheWalkSkipped)
{
    constexpr uint32_t SMALL_HEAP = 1000;
    folder.write("bc3.cfg", CHEAP_25_WALK);
    folder.write("pic.ans", "picture");
    // A 1000-byte far heap is too small for viewing, so the walk is skipped.
    set_far_heap_capacity(SMALL_HEAP);
    run_result result = run({"pic.ans"}, {'k', KEY_ENTER});
    EXPECT_EQ(host->standard_output_text(), "Error:Not enough memory.. 1000 bytes free");
    // The first write to standard output must be followed straight away by a key read: the message
    // waits for a key before the run goes on.
    auto message = std::find_if(
        host->events().begin(), host->events().end(),
        [](const HostEvent& event) { return event.kind == EventKind::standard_output; });
    ASSERT_NE(message, host->events().end());
    ASSERT_NE(message + 1, host->events().end());
    EXPECT_EQ((message + 1)->kind, EventKind::key_read) << "one key is read after the message";
    EXPECT_EQ(host->waits.size(), 1u) << "nothing is viewed";
    EXPECT_EQ(result.status, 1);
    EXPECT_STREQ(closing_message(), "Not enough memory to view pictures.\n");

    // The other commands go on as usual.
    fresh_machine();
    set_far_heap_capacity(SMALL_HEAP);
    // Config still runs under the tiny heap. Starting from CHEAP_25_WALK, the saved file differs
    // in its middle byte, proving the menu ran and saved.
    result = run({"-C"}, {'k', '2', 'Q'});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(folder.read("bc3.cfg"), bytes({1, 1, 0}));
}

TEST_F(ShellTest, UnwritableSettingsAreReportedAfterTheRun)
{
    // Missing behind a link to nowhere, through which nothing is made.
    ASSERT_EQ(symlink("nowhere/bc3.cfg", "bc3.cfg"), 0);
    // Reading finds no settings, so the start-up menu shows; the failed save leaves the status at
    // 0 and shows only in the closing message.
    run_result result = run({"-C"}, {'3', 'Q', 'Q'});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(host->waits.size(), 3u) << "the menu from start-up, then the command's";
    EXPECT_STREQ(closing_message(), "Could not write bc3.cfg: the settings were not saved.\n");
}

}  // namespace

namespace {

TEST_F(ShellTest, AFailedAuthorCodeIsReportedAfterTheScreenComesBack)
{
    folder.write("bc3.cfg", CHEAP_25_WALK);
    // Writes to /dev/full fail for lack of space, so saving the author code fails after the keys
    // fill in the form.
    run_result result = run({"-A", "/dev/full"}, {'A', KEY_ENTER, '2', 'D', KEY_ENTER, 'n'});
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(closing_message(), std::string(AUTHOR_CODE_FAILED_MESSAGE) + "\n");
}

}  // namespace
