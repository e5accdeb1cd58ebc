// The fault table for what the program reads and writes: odd pictures and
// odd settings files, through the whole program on the headless host. Each
// case runs in a child process of its own, as an unprivileged user where
// permission bits must count (they do not stop the superuser), and reports
// what the user saw, the exit status and the last words; the files are
// looked at afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/dos.h"
#include "console/vga.h"
#include "formats/author_code.h"
#include "host/headless/headless_host.h"
#include "program/shell/shell.h"
#include "program/viewer/viewer.h"
#include "program/viewer/viewer_state.h"
#include "support/sanitizer.h"
#include "support/scratch_folder.h"
#include "support/screen.h"

namespace {

constexpr uid_t NOBODY = 65534;

// A case that has not ended by then hangs: the child is ended by the alarm.
constexpr unsigned CASE_TIME_LIMIT_SECONDS = 60;
constexpr int SETUP_FAILED = 3;

constexpr size_t LOADED_BYTES = 64000;
constexpr size_t ONE_MEGABYTE = 1 << 20;

// Cheap scrolling, 25 rows, no frontend.
const std::string WALK_SETTINGS("\x01\x00\x00", 3);
const std::string NOT_IN_ANSI = "* Not in Ansi *";

// What one run showed and said.
struct outcome {
    int status = -1;
    std::string closing;
    // Each screen the program waited on for a key (rows 1-25 of text
    // memory), where the display started then and how many rows it showed.
    std::vector<std::string> screens;
    std::vector<int> display_starts;
    std::vector<int> screen_rows;
    int keys_left = 0;
    // The status panel's fields as the viewer filled them in last: the
    // cells from each field's start to the panel's frame.
    std::string size_field;
    std::string lines_field;
    std::string author_field;
    std::string name_field;
};

class RecordingHost : public HeadlessHost {
public:
    explicit RecordingHost(outcome& seen) : seen_(seen) {}
    int read_key_byte() override
    {
        std::string screen;
        for (int row = 1; row <= SCREEN_ROWS_SHOWN; ++row)
            screen += screen_text(1, row, SCREEN_COLUMNS) + "\n";
        seen_.screens.push_back(screen);
        seen_.display_starts.push_back(crtc_display_start());
        seen_.screen_rows.push_back(current_display().rows);
        return HeadlessHost::read_key_byte();
    }

private:
    static constexpr int SCREEN_ROWS_SHOWN = 25;
    outcome& seen_;
};

// A status panel row from a field's first cell to the panel's right frame:
// a text may run on over the field's end.
std::string panel_cells(int column, int row)
{
    std::string text;
    for (int at = column; at < STATUS_PANEL_COLUMNS; ++at) {
        text += static_cast<char>(
            status_panel[((row - 1) * STATUS_PANEL_COLUMNS + at - 1) * CELL_BYTES]);
    }
    return text;
}

// Whether the cells show `value` and nothing of a longer one: after it the
// field's filler, its "]" or the panel's blank.
constexpr uint8_t FIELD_FILLER = 0xFE;
::testing::AssertionResult field_shows(const std::string& cells, const std::string& value)
{
    bool ends = cells.size() == value.size() ||
                (cells.size() > value.size() &&
                 (static_cast<uint8_t>(cells[value.size()]) == FIELD_FILLER ||
                  cells[value.size()] == ']' || cells[value.size()] == ' '));
    if (cells.compare(0, value.size(), value) == 0 && ends) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the field shows \"" << cells << "\", not \"" << value << "\"";
}

// ---- One run in a child process, its outcome sent back through a pipe.

void put(std::string& out, const std::string& text)
{
    out += std::to_string(text.size()) + ":" + text;
}

std::string take(const std::string& in, size_t& at)
{
    size_t colon = in.find(':', at);
    size_t length = std::stoul(in.substr(at, colon - at));
    at = colon + 1 + length;
    return in.substr(colon + 1, length);
}

std::string encode(const outcome& seen)
{
    std::string out;
    put(out, std::to_string(seen.status));
    put(out, seen.closing);
    put(out, std::to_string(seen.keys_left));
    put(out, seen.size_field);
    put(out, seen.lines_field);
    put(out, seen.author_field);
    put(out, seen.name_field);
    put(out, std::to_string(seen.screens.size()));
    for (size_t i = 0; i < seen.screens.size(); ++i) {
        put(out, seen.screens[i]);
        put(out, std::to_string(seen.display_starts[i]));
        put(out, std::to_string(seen.screen_rows[i]));
    }
    return out;
}

outcome decode(const std::string& in)
{
    outcome seen;
    size_t at = 0;
    seen.status = std::stoi(take(in, at));
    seen.closing = take(in, at);
    seen.keys_left = std::stoi(take(in, at));
    seen.size_field = take(in, at);
    seen.lines_field = take(in, at);
    seen.author_field = take(in, at);
    seen.name_field = take(in, at);
    size_t waits = std::stoul(take(in, at));
    for (size_t i = 0; i < waits; ++i) {
        seen.screens.push_back(take(in, at));
        seen.display_starts.push_back(std::stoi(take(in, at)));
        seen.screen_rows.push_back(std::stoi(take(in, at)));
    }
    return seen;
}

outcome run_program(std::vector<std::string> arguments, const std::vector<int>& keys)
{
    outcome seen;
    RecordingHost host(seen);
    attach_host(&host);
    reset_console();
    reset_program_state();
    host.add_keys(keys);
    arguments.insert(arguments.begin(), "bc");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    HeadlessOutcome ended = host.run(
        [&] { seen.status = brindlecap_main(static_cast<int>(arguments.size()), argv.data()); });
    if (ended.exited) seen.status = ended.status;
    seen.closing = closing_message();
    seen.keys_left = static_cast<int>(host.keys_left());
    constexpr int NAME_ROW = 4, AUTHOR_ROW = 5, SIZE_ROW = 7, LINES_ROW = 8;
    constexpr int NAME_COLUMN = 13, AUTHOR_COLUMN = 11, SIZE_COLUMN = 17, LINES_COLUMN = 10;
    seen.name_field = panel_cells(NAME_COLUMN, NAME_ROW);
    seen.author_field = panel_cells(AUTHOR_COLUMN, AUTHOR_ROW);
    seen.size_field = panel_cells(SIZE_COLUMN, SIZE_ROW);
    seen.lines_field = panel_cells(LINES_COLUMN, LINES_ROW);
    return seen;
}

// Leaves the process no handle to open: the limit is set at the lowest
// free number, so every open fails with "Too many open files" while the
// handles already open stay usable.
bool take_every_free_handle()
{
    int lowest_free = dup(STDIN_FILENO);
    if (lowest_free < 0) return false;
    close(lowest_free);
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    limit.rlim_cur = static_cast<rlim_t>(lowest_free);
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Runs the program in a child, as the unprivileged user when asked and the
// tests run as the superuser, and with no handle free when asked. False when
// the child could not be set up so.
bool run_in_child(bool unprivileged, const std::vector<std::string>& arguments,
                  const std::vector<int>& keys, outcome* seen, bool no_free_handles = false)
{
    int channel[2];
    if (pipe(channel) != 0) return false;
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        alarm(CASE_TIME_LIMIT_SECONDS);
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) {
            _exit(SETUP_FAILED);
        }
        if (no_free_handles && !take_every_free_handle()) _exit(SETUP_FAILED);
        std::string encoded = encode(run_program(arguments, keys));
        for (size_t at = 0; at < encoded.size();) {
            ssize_t written = write(channel[1], encoded.data() + at, encoded.size() - at);
            if (written <= 0) _exit(SETUP_FAILED);
            at += static_cast<size_t>(written);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string encoded;
    char chunk[4096];
    for (ssize_t got; (got = read(channel[0], chunk, sizeof chunk)) > 0;)
        encoded.append(chunk, static_cast<size_t>(got));
    close(channel[0]);
    int how = 0;
    waitpid(child, &how, 0);
    if (WIFEXITED(how) && WEXITSTATUS(how) == SETUP_FAILED) return false;
    EXPECT_TRUE(WIFEXITED(how) && WEXITSTATUS(how) == 0)
        << "the run did not end by itself (wait status " << how << ")";
    if (encoded.empty()) return true;
    *seen = decode(encoded);
    return true;
}

std::vector<std::string> listing(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string labelled_rows(size_t bytes)
{
    std::string picture;
    for (int row = 0; picture.size() < bytes; ++row)
        picture += "row " + std::to_string(row) + "\r\n";
    picture.resize(bytes);
    return picture;
}

std::string author_record(const std::string& author)
{
    uint8_t author_field[AUTHOR_RECORD_AUTHOR_BYTES] = {};
    uint8_t description_field[AUTHOR_RECORD_DESCRIPTION_BYTES] = {};
    author.copy(reinterpret_cast<char*>(author_field), sizeof author_field);
    uint8_t record[AUTHOR_RECORD_BYTES];
    build_author_record(record, author_field, 0, description_field, 0);
    return std::string(reinterpret_cast<char*>(record), sizeof record);
}

// A picture of exactly `bytes` bytes that ends in Ann's author code.
std::string picture_with_record_of(size_t bytes)
{
    return labelled_rows(bytes - AUTHOR_RECORD_BYTES) + author_record("Ann");
}

constexpr std::filesystem::perms READ_ONLY = std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read;
constexpr std::filesystem::perms READ_AND_ENTER = READ_ONLY | std::filesystem::perms::owner_exec |
                                                  std::filesystem::perms::group_exec |
                                                  std::filesystem::perms::others_exec;

// ---- Pictures.

struct picture_case {
    const char* name;
    std::function<void(const ScratchFolder&)> make;  // the picture, or what stands in its place
    std::vector<std::string> arguments;
    bool unprivileged;
    // What the user sees: the pictures shown (one Enter each), their status
    // panel, the last words and the status.
    int pictures_shown;
    const char* size;
    const char* lines;
    std::string author;
    int status;
    std::string closing;
    std::string name_shown = "p.ans";  // on the status panel of the last picture shown
};

TEST(FileFaults, EachOddPictureIsShownOrSkippedAndLeftAsItWas)
{
    const std::string picture_name = "p.ans";
    auto file_of = [&](const std::string& bytes) {
        return [bytes, picture_name](const ScratchFolder& folder) {
            folder.write(picture_name, bytes);
        };
    };
    const std::string hostile_name = "\x1b]2;owned\x07\x01\x7f\xff\xfe.ans";
    // Control bytes stay as glyphs on the panel; bytes that are not UTF-8 are
    // letters the code page cannot spell.
    const std::string hostile_name_shown = "\x1b]2;owned\x07\x01\x7f??.ans";
    const std::vector<picture_case> cases = {
        {"empty", file_of(""), {"*.ans"}, false, 1, "0", "0", NOT_IN_ANSI, 0, ""},
        {"a single 1Ah", file_of("\x1a"), {"*.ans"}, false, 1, "1", "0", NOT_IN_ANSI, 0, ""},
        {"63 bytes: an author code alone",
         file_of(author_record("Ann")),
         {"*.ans"},
         false,
         1,
         "0",
         "0",
         "Ann",
         0,
         ""},
        {"64000 bytes ending in an author code",
         file_of(picture_with_record_of(LOADED_BYTES)),
         {"*.ans"},
         false,
         1,
         "63937",
         "6504",
         "Ann",
         0,
         ""},
        {"64001 bytes: the author code is past what is loaded",
         file_of(picture_with_record_of(LOADED_BYTES + 1)),
         {"*.ans"},
         false,
         1,
         "64000",
         "6504",
         NOT_IN_ANSI,
         0,
         ""},
        {"1 MB",
         file_of(picture_with_record_of(ONE_MEGABYTE)),
         {"*.ans"},
         false,
         1,
         "64000",
         "6511",
         NOT_IN_ANSI,
         0,
         ""},
        {"a folder that matches",
         [](const ScratchFolder& folder) { mkdir((folder.path() + "/dir.ans").c_str(), 0755); },
         {"*.ans"},
         false,
         0,
         "",
         "",
         "",
         1,
         "No file matches \"*.ans\".\n"},
        {"a FIFO that matches",
         [](const ScratchFolder& folder) { mkfifo((folder.path() + "/fifo.ans").c_str(), 0644); },
         {"fifo.ans"},
         false,
         0,
         "",
         "",
         "",
         1,
         "No file matches \"fifo.ans\".\n"},
        {"a file without read permission",
         [&](const ScratchFolder& folder) {
             folder.write(picture_name, "secret\r\n");
             std::filesystem::permissions(folder.path() + "/" + picture_name,
                                          std::filesystem::perms::owner_write);
         },
         {"*.ans"},
         true,
         0,
         "",
         "",
         "",
         1,
         "Could not open \"p.ans\": Permission denied.\n"},
        {"an unreadable file among readable ones",
         [&](const ScratchFolder& folder) {
             folder.write("a.ans", "first\r\n");
             folder.write(picture_name, "secret\r\n");
             std::filesystem::permissions(folder.path() + "/" + picture_name,
                                          std::filesystem::perms::owner_write);
             folder.write("z.ans", "last\r\n");
         },
         {"*.ans"},
         true,
         2,
         "6",
         "1",
         NOT_IN_ANSI,
         0,
         "Could not open \"p.ans\": Permission denied.\n",
         "z.ans"},
        {"a file whose reading fails: a link to the process's own memory, which from address 0 "
         "is never mapped",
         [&](const ScratchFolder& folder) {
             std::filesystem::create_symlink("/proc/self/mem", folder.path() + "/" + picture_name);
         },
         {"*.ans"},
         false,
         0,
         "",
         "",
         "",
         1,
         "Could not read \"p.ans\": Input/output error.\n"},
        {"a name with an escape, control bytes and bytes not UTF-8",
         [&](const ScratchFolder& folder) { folder.write(hostile_name, "picture\r\n"); },
         {hostile_name},
         false,
         1,
         "9",
         "1",
         NOT_IN_ANSI,
         0,
         "",
         hostile_name_shown},
    };
    for (const picture_case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
        folder.write("bc3.cfg", WALK_SETTINGS);
        c.make(folder);
        const std::vector<std::string> before = listing(folder.path());
        std::string bytes_before = folder.read(picture_name);

        outcome seen;
        std::vector<int> keys(static_cast<size_t>(c.pictures_shown), KEY_ENTER);
        if (!run_in_child(c.unprivileged, c.arguments, keys, &seen))
            GTEST_SKIP() << "cannot become user " << NOBODY;
        EXPECT_EQ(static_cast<int>(seen.screens.size()), c.pictures_shown);
        EXPECT_EQ(seen.keys_left, 0);
        EXPECT_EQ(seen.status, c.status);
        EXPECT_EQ(seen.closing, c.closing);
        if (c.pictures_shown > 0) {
            EXPECT_TRUE(field_shows(seen.size_field, c.size));
            EXPECT_TRUE(field_shows(seen.lines_field, c.lines));
            EXPECT_TRUE(field_shows(seen.author_field, c.author));
            EXPECT_TRUE(field_shows(seen.name_field, c.name_shown));
        }
        EXPECT_EQ(listing(folder.path()), before) << "no file made or taken away";
        EXPECT_EQ(folder.read(picture_name), bytes_before);
    }
}

// A folder that is there but cannot be read may hold what the user asked
// for: it is named with the system's reason, never "No file matches".
TEST(FileFaults, AFolderThatCannotBeReadIsNamedWithItsReason)
{
    constexpr auto ENTER_ONLY = std::filesystem::perms::owner_exec |
                                std::filesystem::perms::group_exec |
                                std::filesystem::perms::others_exec;
    struct folder_case {
        const char* specification;
        const char* folder_shown;
        std::filesystem::perms locked_to;
    };
    // The current folder stays open to enter, so bc3.cfg is still read by
    // its name; "locked" is shut to a look-up too.
    const std::vector<folder_case> cases = {
        {"locked/*.ans", "locked", std::filesystem::perms::none},
        {"locked/p.ans", "locked", std::filesystem::perms::none},
        {"locked", "locked", std::filesystem::perms::none},
        {"*.ans", ".", ENTER_ONLY},
    };
    for (const folder_case& c : cases) {
        SCOPED_TRACE(c.specification);
        ScratchFolder folder;
        std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
        folder.write("bc3.cfg", WALK_SETTINGS);
        std::filesystem::create_directory(folder.path() + "/locked");
        folder.write("locked/p.ans", "picture\r\n");
        folder.write("p.ans", "picture\r\n");
        const std::string searched =
            std::string(c.folder_shown) == "." ? folder.path() : folder.path() + "/locked";
        std::filesystem::permissions(searched, c.locked_to);
        outcome seen;
        bool ran = run_in_child(true, {c.specification}, {KEY_ENTER}, &seen);
        std::filesystem::permissions(searched, std::filesystem::perms::all);
        if (!ran) GTEST_SKIP() << "cannot become user " << NOBODY;
        EXPECT_TRUE(seen.screens.empty());
        EXPECT_EQ(seen.status, 1);
        EXPECT_EQ(seen.closing, "Could not read the folder \"" + std::string(c.folder_shown) +
                                    "\": Permission denied.\n");
    }
}

// ---- The settings file.

struct settings_case {
    const char* name;
    std::function<void(const ScratchFolder&)>
        make;  // bc3.cfg, or none, and the folder's permissions
    std::vector<std::string> arguments;
    std::vector<int> keys;
    bool unprivileged;
    // What each screen the program waited on shows somewhere, in order.
    std::vector<std::string> screens_show;
    std::vector<int> display_starts;  // empty: not looked at
    int rows;                         // of the last screen
    int status;
    std::string closing;
    const char* settings_after;  // null: as it was before the run
    size_t settings_after_bytes;
};

void write_settings(const ScratchFolder& folder, const std::string& bytes)
{
    folder.write("bc3.cfg", bytes);
}

// The settings file's bytes; reading anything but a plain file could wait
// for ever, so for that only what it is.
std::string settings_of(const ScratchFolder& folder)
{
    const std::string path = folder.path() + "/bc3.cfg";
    if (std::filesystem::is_fifo(path)) return "<a FIFO>";
    if (std::filesystem::is_directory(path)) return "<a folder>";
    if (std::filesystem::is_character_file(path)) return "<a device>";
    return folder.read("bc3.cfg");
}

// The folder made read-only for everybody but the superuser.
void read_only_folder(const ScratchFolder& folder)
{
    std::filesystem::permissions(folder.path(), READ_AND_ENTER);
}

const std::string NOT_SAVED = "Could not write bc3.cfg: the settings were not saved.\n";

TEST(FileFaults, EachOddSettingsFileGivesSettingsAndIsLeftOrWrittenWhole)
{
    // Taller than a screen, so that Down has somewhere to go.
    constexpr size_t PICTURE_BYTES = 600;
    const std::string picture = labelled_rows(PICTURE_BYTES);
    const std::vector<int> down_then_esc = {'P', KEY_ESC};  // P scrolls down like the Down arrow
    const std::vector<settings_case> cases = {
        {"absent: the menu first, its defaults saved",
         [](const ScratchFolder&) {},
         {"p.ans"},
         {'q', KEY_ESC},
         false,
         {"VGA Type", "Filename"},
         {},
         25,
         0,
         "",
         "\x01\x00\x01",
         3},
        {"empty: every setting 255, so no frontend, 25 rows and no scrolling method",
         [](const ScratchFolder& folder) { write_settings(folder, ""); },
         {"p.ans"},
         down_then_esc,
         false,
         {"row 0", "row 0"},
         {0, 0},
         25,
         0,
         "",
         nullptr,
         0},
        {"short: Good scrolling, the missing bytes 255",
         [](const ScratchFolder& folder) { write_settings(folder, "\x02"); },
         {"p.ans"},
         down_then_esc,
         false,
         {"row 0", "row 0"},
         {0, 80},
         25,
         0,
         "",
         nullptr,
         0},
        {"long: the first three bytes count",
         [](const ScratchFolder& folder) {
             write_settings(folder, std::string("\x00\x01\x00", 3) + std::string(1000, '\x02'));
         },
         {"p.ans"},
         down_then_esc,
         false,
         {"row 0", "row 0"},
         {0, 80},
         50,
         0,
         "",
         nullptr,
         0},
        {"unwritable: the menu's choice holds for the run only, the file stays",
         [](const ScratchFolder& folder) {
             write_settings(folder, std::string("\x01\x00\x00", 3));
             std::filesystem::permissions(folder.path() + "/bc3.cfg", READ_ONLY);
         },
         {"-C"},
         {'2', 'q'},
         true,
         {"Cheap", "50"},
         {},
         25,
         0,
         NOT_SAVED,
         nullptr,
         0},
        {"absent in a read-only folder: the menu's settings carry the run",
         [](const ScratchFolder& folder) { read_only_folder(folder); },
         {"p.ans"},
         {'3', 'q', KEY_ESC},
         true,
         {"Yes", "No ", "row 0"},
         {},
         25,
         0,
         NOT_SAVED,
         nullptr,
         0},
        {"writable in a read-only folder: written in place",
         [](const ScratchFolder& folder) {
             write_settings(folder, std::string("\x01\x00\x00", 3));
             if (geteuid() == 0 && chown((folder.path() + "/bc3.cfg").c_str(), NOBODY, NOBODY) != 0)
                 return;
             read_only_folder(folder);
         },
         {"-C"},
         {'2', 'q'},
         true,
         {"25", "50"},
         {},
         25,
         0,
         "",
         "\x01\x01\x00",
         3},
    };
    for (const settings_case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
        folder.write("p.ans", picture);
        c.make(folder);
        const std::string settings_before = settings_of(folder);
        std::vector<std::string> after = listing(folder.path());
        if (c.settings_after != nullptr && !folder.exists("bc3.cfg")) after.push_back("bc3.cfg");
        std::sort(after.begin(), after.end());

        outcome seen;
        if (!run_in_child(c.unprivileged, c.arguments, c.keys, &seen))
            GTEST_SKIP() << "cannot become user " << NOBODY;
        ASSERT_EQ(seen.screens.size(), c.screens_show.size());
        for (size_t i = 0; i < c.screens_show.size(); ++i) {
            EXPECT_NE(seen.screens[i].find(c.screens_show[i]), std::string::npos)
                << "screen " << i << "\n"
                << seen.screens[i];
        }
        if (!c.display_starts.empty()) {
            EXPECT_EQ(seen.display_starts, c.display_starts);
        }
        EXPECT_EQ(seen.screen_rows.back(), c.rows);
        EXPECT_EQ(seen.keys_left, 0);
        EXPECT_EQ(seen.status, c.status);
        EXPECT_EQ(seen.closing, c.closing);
        if (c.settings_after == nullptr) {
            EXPECT_EQ(settings_of(folder), settings_before) << "left as it was";
        } else {
            EXPECT_EQ(settings_of(folder), std::string(c.settings_after, c.settings_after_bytes));
        }
        EXPECT_EQ(listing(folder.path()), after) << "nothing left behind";
        EXPECT_EQ(folder.read("p.ans"), picture);
    }
}

// A settings file that is there but cannot be read is not missing: no
// first-run menu comes up to save over it, and no command runs on settings
// unknown. Every command ends at once with the file and the system's reason.
TEST(FileFaults, SettingsThereButUnreadableEndEveryCommandWithTheReason)
{
    struct unreadable_case {
        const char* name;
        std::function<void(const ScratchFolder&)> make;
        bool unprivileged;
        bool no_free_handles;
        const char* reason;
    };
    const std::vector<unreadable_case> cases = {
        {"no read permission",
         [](const ScratchFolder& folder) {
             write_settings(folder, WALK_SETTINGS);
             std::filesystem::permissions(folder.path() + "/bc3.cfg", std::filesystem::perms::none);
         },
         true, false, "Permission denied"},
        {"a folder",
         [](const ScratchFolder& folder) { mkdir((folder.path() + "/bc3.cfg").c_str(), 0755); },
         false, false, "not a plain file"},
        {"a FIFO",
         [](const ScratchFolder& folder) { mkfifo((folder.path() + "/bc3.cfg").c_str(), 0666); },
         false, false, "not a plain file"},
        {"a link to a device",
         [](const ScratchFolder& folder) {
             std::filesystem::create_symlink("/dev/null", folder.path() + "/bc3.cfg");
         },
         false, false, "not a plain file"},
        {"a file whose reading fails (the process's own memory, from address 0)",
         [](const ScratchFolder& folder) {
             std::filesystem::create_symlink("/proc/self/mem", folder.path() + "/bc3.cfg");
         },
         false, false, "Input/output error"},
        {"no handle left to open it with",
         [](const ScratchFolder& folder) { write_settings(folder, WALK_SETTINGS); }, false, true,
         "Too many open files"},
    };
    const std::vector<std::vector<std::string>> commands = {{"p.ans"}, {"-C"}, {"-A", "p.ans"}, {}};
    const std::vector<int> keys = {'q', KEY_ESC};
    const std::string picture = labelled_rows(600);
    for (const unreadable_case& c : cases) {
        // The sanitizers open a pipe of their own to check memory, and
        // report a fault where they cannot.
        if (c.no_free_handles && ADDRESS_SANITIZER) continue;
        for (const std::vector<std::string>& arguments : commands) {
            SCOPED_TRACE(std::string(c.name) + ", " +
                         (arguments.empty() ? "no argument" : arguments.front()));
            ScratchFolder folder;
            std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
            folder.write("p.ans", picture);
            c.make(folder);
            const std::string settings_before = settings_of(folder);
            const std::vector<std::string> before = listing(folder.path());

            outcome seen;
            if (!run_in_child(c.unprivileged, arguments, keys, &seen, c.no_free_handles))
                GTEST_SKIP() << "cannot set the child up";
            EXPECT_TRUE(seen.screens.empty()) << "no menu, no picture, no dialogue";
            EXPECT_EQ(seen.keys_left, static_cast<int>(keys.size()));
            EXPECT_EQ(seen.status, 3);
            EXPECT_EQ(seen.closing, "Could not read bc3.cfg: " + std::string(c.reason) + ".\n");
            EXPECT_EQ(settings_of(folder), settings_before);
            EXPECT_EQ(listing(folder.path()), before);
            EXPECT_EQ(folder.read("p.ans"), picture);
        }
    }
}

// Saving replaces the settings file whole, yet only the file: one the user
// made private stays private, and a link to one kept elsewhere stays a link
// with the new settings in the file it names.
TEST(FileFaults, SavingSettingsReplacesOnlyTheFileItself)
{
    constexpr auto PRIVATE =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    const std::string before("\x01\x00\x00", 3);
    const std::string after("\x01\x01\x00", 3);
    struct saving_case {
        const char* name;
        const char* file;  // where the settings end up
        std::function<void(const ScratchFolder&)> make;
    };
    const std::vector<saving_case> cases = {
        {"a private file", "bc3.cfg",
         [&](const ScratchFolder& folder) {
             write_settings(folder, before);
             std::filesystem::permissions(folder.path() + "/bc3.cfg", PRIVATE);
         }},
        {"a link to a file in another folder", "kept/bc3.cfg",
         [&](const ScratchFolder& folder) {
             std::filesystem::create_directory(folder.path() + "/kept");
             folder.write("kept/bc3.cfg", before);
             std::filesystem::permissions(folder.path() + "/kept/bc3.cfg", PRIVATE);
             std::filesystem::create_symlink("kept/bc3.cfg", folder.path() + "/bc3.cfg");
         }},
    };
    for (const saving_case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        c.make(folder);
        const std::filesystem::file_status link_before =
            std::filesystem::symlink_status(folder.path() + "/bc3.cfg");
        outcome seen;
        ASSERT_TRUE(run_in_child(false, {"-C"}, {'2', 'q'}, &seen));
        EXPECT_EQ(seen.closing, "");
        EXPECT_EQ(folder.read(c.file), after);
        EXPECT_EQ(std::filesystem::status(folder.path() + "/" + c.file).permissions(), PRIVATE);
        EXPECT_EQ(std::filesystem::symlink_status(folder.path() + "/bc3.cfg").type(),
                  link_before.type());
    }
}

// ---- Files planted by someone else.

// The superuser runs the program in a folder another user may write, where
// that user has planted links. A link is followed only when it is the
// user's own, nothing is created through a dangling one, and a file saved
// in place keeps its owner and every name it has.
TEST(FileFaults, PlantedLinksAreNotFollowedAndSavingKeepsOwnersAndLinks)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: only the superuser can plant another user's links";
    const std::string precious = "precious, belongs to root\n";
    const std::string FOREIGN_LINK = "Could not read bc3.cfg: a link made by another user.\n";
    const std::string picture = labelled_rows(600);
    struct planted_case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<int> keys;
        int keys_unread;       // the refusal's own key is read; a dialogue's are not
        const char* planted;   // the name the other user's link has
        const char* leads_to;  // in the scratch folder: root's file, or root's folder
        int status;
        std::string closing;
    };
    const std::vector<planted_case> cases = {
        {"settings through a link to root's file",
         {"-C"},
         {},
         0,
         "bc3.cfg",
         "root/target",
         3,
         FOREIGN_LINK},
        {"settings through a dangling link",
         {"p.ans"},
         {},
         0,
         "bc3.cfg",
         "root/target",
         3,
         FOREIGN_LINK},
        {"an author code through a link to root's file",
         {"-A", "linked.ans"},
         {'q'},
         0,
         "linked.ans",
         "root/target",
         1,
         ""},
        // Every key the dialogue asks for, so that a followed link would
        // show as a record in root's file.
        {"an author code through a link to root's folder on the way",
         {"-A", "outdir/target"},
         {'q', KEY_ENTER, '2', 'q', KEY_ENTER, 'n'},
         5,
         "outdir",
         "root",
         1,
         ""},
    };
    for (const planted_case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
        folder.write("p.ans", picture);
        std::filesystem::create_directory(folder.path() + "/root");
        const std::string target = folder.path() + "/root/target";
        bool dangling = std::string(c.name).find("dangling") != std::string::npos;
        if (!dangling) {
            folder.write("root/target", precious);
            ASSERT_EQ(link(target.c_str(), (folder.path() + "/root/other-name").c_str()), 0);
        }
        const std::string planted = folder.path() + "/" + c.planted;
        ASSERT_EQ(symlink((folder.path() + "/" + c.leads_to).c_str(), planted.c_str()), 0);
        ASSERT_EQ(lchown(planted.c_str(), NOBODY, NOBODY), 0);

        outcome seen;
        ASSERT_TRUE(run_in_child(false, c.arguments, c.keys, &seen));
        EXPECT_EQ(seen.status, c.status);
        EXPECT_EQ(seen.closing, c.closing);
        EXPECT_EQ(seen.keys_left, c.keys_unread);
        EXPECT_TRUE(std::filesystem::is_symlink(planted));
        if (dangling) {
            EXPECT_FALSE(std::filesystem::exists(target)) << "made through the link";
            continue;
        }
        struct stat info;
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(folder.read("root/target"), precious);
        EXPECT_EQ(info.st_nlink, 2u);
        EXPECT_EQ(info.st_uid, 0u);
    }
}

// Saving rewrites a settings file that belongs to someone else, or has a
// second name, in place: its owner, mode and other name all see the new
// settings, where a rename would have put a new file of root's in its place.
TEST(FileFaults, SavingSettingsInPlaceKeepsOwnerAndHardLinks)
{
    if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
    const std::string before("\x01\x00\x00", 3);
    const std::string after("\x01\x01\x00", 3);
    ScratchFolder folder;
    write_settings(folder, before);
    const std::string settings = folder.path() + "/bc3.cfg";
    ASSERT_EQ(chown(settings.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chmod(settings.c_str(), 0664), 0);
    ASSERT_EQ(link(settings.c_str(), (folder.path() + "/second-name.cfg").c_str()), 0);
    outcome seen;
    ASSERT_TRUE(run_in_child(false, {"-C"}, {'2', 'q'}, &seen));
    EXPECT_EQ(seen.closing, "");
    EXPECT_EQ(folder.read("bc3.cfg"), after);
    EXPECT_EQ(folder.read("second-name.cfg"), after);
    struct stat info;
    ASSERT_EQ(stat(settings.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, NOBODY);
    EXPECT_EQ(info.st_gid, NOBODY);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
    EXPECT_EQ(info.st_nlink, 2u);
    EXPECT_EQ(listing(folder.path()), (std::vector<std::string>{"bc3.cfg", "second-name.cfg"}));
}

// ---- Short memory.

// The pages of address space the process holds, read without the heap.
long address_space_pages()
{
    char text[64] = {};
    int handle = open("/proc/self/statm", O_RDONLY);
    if (handle < 0) return -1;
    ssize_t got = read(handle, text, sizeof text - 1);
    close(handle);
    return got > 0 ? std::strtol(text, nullptr, 10) : -1;
}

// With an address space too small for the picture buffer, the program says
// so in the documented words and ends with status 1, instead of aborting.
TEST(FileFaults, ShortMemoryTakesTheDocumentedPath)
{
    if (ADDRESS_SANITIZER)
        GTEST_SKIP() << "the sanitizer reserves more address space than a limit allows";
    ScratchFolder folder;
    folder.write("p.ans", labelled_rows(600));
    write_settings(folder, WALK_SETTINGS);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(CASE_TIME_LIMIT_SECONDS);
        // Earlier tests may have left free room in the heap that would hold
        // the picture buffer with no new address space: it is taken up
        // first, until the heap has to grow, and what the growth left over
        // is given back. The heap then grows by no more than it is asked.
        mallopt(M_TOP_PAD, 0);
        long pages = address_space_pages();
        while (std::malloc(LOADED_BYTES) != nullptr && address_space_pages() == pages) {
        }
        malloc_trim(0);
        pages = address_space_pages();
        if (pages <= 0) _exit(SETUP_FAILED);
        // A little room beyond what the process holds now: enough for the
        // small allocations, not for the picture buffer.
        constexpr size_t HEADROOM = 16 * 1024;
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + HEADROOM;
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(SETUP_FAILED);
        outcome seen = run_program({"p.ans"}, {KEY_ENTER, KEY_ESC});
        bool said = seen.closing == "Not enough memory to view pictures.\n";
        _exit(said && seen.status == 1 ? 0 : 1);
    }
    int how = 0;
    waitpid(child, &how, 0);
    ASSERT_FALSE(WIFEXITED(how) && WEXITSTATUS(how) == SETUP_FAILED);
    EXPECT_TRUE(WIFEXITED(how) && WEXITSTATUS(how) == 0) << "wait status " << how;
}

}  // namespace
