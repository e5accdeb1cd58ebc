// The program's entry: start-up, one command picked from the first argument,
// and shut-down, which gives the console back as the user left it.
#include "program/shell/shell.h"

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/dos.h"
#include "console/vga.h"
#include "formats/cp437_text.h"
#include "formats/picture.h"
#include "program/author/author.h"
#include "program/config/config.h"
#include "program/options/options.h"
#include "program/screens/screens.h"
#include "program/shell/file_list.h"
#include "program/viewer/picture_reading.h"
#include "program/viewer/scrolling.h"
#include "program/viewer/viewer.h"
#include "program/viewer/viewer_state.h"

uint8_t saved_screen[SCREEN_80X25_BYTES];
int16_t saved_cursor_column = 0;
int16_t saved_cursor_row = 0;

namespace {

// The user's screen is saved and put back as 80x25, whatever mode it is in.
constexpr int SCREEN_LEFT = 1;
constexpr int SCREEN_TOP = 1;
constexpr int SCREEN_RIGHT = SCREEN_COLUMNS;
constexpr int SCREEN_BOTTOM = ROWS_80X25;

// The usage screen's own switch for itself.
constexpr const char USAGE_SWITCH[] = "/?";

// Where the cursor waits below the usage screen's text once the run is over.
constexpr int USAGE_CURSOR_COLUMN = 1;
constexpr int USAGE_CURSOR_ROW = 20;

constexpr int EXIT_DONE = 0;
// A walk that could show nothing: no file matched, none that matched could
// be opened, or there was no memory to load one into.
constexpr int EXIT_NOTHING_VIEWED = 1;
// A specification of the walk matched nothing, whatever else was shown.
constexpr int EXIT_SOMETHING_UNMATCHED = 1;
// The settings file is there but could not be read: no command ran.
constexpr int EXIT_SETTINGS_UNREADABLE = 3;

// What the entry prints on standard error once the terminal is given back,
// a line each. Names go into it through printable_field: a control in one
// would act on the terminal or start a line of its own.
std::string closing_text;

void add_closing_line(const std::string& line) { closing_text += line + "\n"; }

// A file a read of which failed, and why.
void say_not_read(const std::string& path, const std::string& reason)
{
    add_closing_line("Could not read \"" + printable_field(path) + "\": " + reason + ".");
}

bool is_switch(const char* argument, const char* dash_form, const char* slash_form)
{
    return compare_ignoring_case(argument, dash_form) == 0 ||
           compare_ignoring_case(argument, slash_form) == 0;
}

void copy_to_screen(const uint8_t* image) { far_copy(text_memory(), image, SCREEN_80X25_BYTES); }

// How far a walk got: whether the specification under way matched, whether
// any file was shown, and the specifications that matched nothing.
struct walk_progress {
    bool matched = false;
    bool viewed = false;
    std::vector<const char*> unmatched;
};

bool can_be_opened(const char* path)
{
    int handle = dos_open_read(path);
    if (handle == DOS_INVALID_HANDLE) return false;
    dos_close(handle);
    return true;
}

// The folder a specification searches, as the user spelt it: the part
// before its last '/', "/" for the root, "." for the current folder.
std::string folder_of(const char* specification)
{
    std::string folder = specification;
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : folder.substr(0, slash);
}

// Hands each match of one specification, by its path from the directory
// the specification names, to `take`, until it says the walk ended (true).
// A folder that cannot be read is named once the run is over: the names
// in it may well match, so it is no "No file matches".
bool each_match(const char* specification, walk_progress* progress,
                const std::function<bool(const std::string& path)>& take)
{
    find_result found;
    int status = find_first(specification, FIND_PLAIN_FILES, &found);
    if (status == FIND_FAILED) {
        progress->matched = true;
        add_closing_line("Could not read the folder \"" +
                         printable_field(folder_of(specification)) + "\": " + dos_error_reason() +
                         ".");
        return false;
    }
    for (; status != FIND_NO_MORE; status = find_next(&found)) {
        progress->matched = true;
        if (take(found.path)) return true;
    }
    return false;
}

void name_unopened(const std::string& path, const std::string& reason)
{
    add_closing_line("Could not open \"" + printable_field(path) + "\": " + reason + ".");
}

// Views every match of one specification. A match the viewer cannot open
// would flash by as a black page with no word why, so it is left out and
// named once the run is over. Returns true when the user left with Esc,
// which ends the whole walk.
bool walk_matches(const char* specification, walk_progress* progress)
{
    return each_match(specification, progress, [progress](const std::string& path) {
        if (!can_be_opened(path.c_str())) {
            name_unopened(path, dos_error_reason());
            return false;
        }
        int16_t result = view_file(path.c_str());
        if (result == VIEW_NOT_READ) {
            say_not_read(path, dos_error_reason());
            return false;
        }
        progress->viewed = true;
        return result == VIEW_WALK_ENDED;
    });
}

// Standard input is one picture, always there to try; a terminal or a
// failed read has nothing to show, which is named once the run is over.
bool standard_input_readable(walk_progress* progress)
{
    progress->matched = true;
    if (dos_read_standard_input(file_buffer, MAX_PICTURE_BYTES) >= 0) return true;
    add_closing_line("Could not read a picture from standard input.");
    return false;
}

bool walk_standard_input(walk_progress* progress)
{
    if (!standard_input_readable(progress)) return false;
    progress->viewed = true;
    return view_file(STANDARD_INPUT_SPECIFICATION) == VIEW_WALK_ENDED;
}

// Asked with a '/' after it, so that a link to a folder counts as the folder
// it leads to, as the user means it.
bool names_folder(const char* specification)
{
    return dos_get_attributes((std::string(specification) + "/").c_str()) ==
           DOS_ATTRIBUTE_DIRECTORY;
}

// A folder stands for every plain file in it, as "folder/*.*" would.
std::string folder_as_pattern(const char* specification)
{
    std::string pattern = specification;
    if (pattern.back() != '/') pattern += '/';
    return pattern + "*.*";
}

// The pattern a specification searches: a folder stands for every plain
// file in it, as "folder/*.*" would.
std::string search_pattern(const char* specification)
{
    return names_folder(specification) ? folder_as_pattern(specification) : specification;
}

bool walk_specification(const char* specification, walk_progress* progress)
{
    if (is_standard_input(specification)) return walk_standard_input(progress);
    return walk_matches(search_pattern(specification).c_str(), progress);
}

std::string quoted_list(const std::vector<const char*>& specifications)
{
    std::string list;
    for (const char* specification : specifications)
        list += (list.empty() ? "\"" : " \"") + printable_field(specification) + "\"";
    return list;
}

// The frontend's walk: every picture the specifications match, in order,
// standard input among them, for the file list, which reads each one's
// fields when its row shows. What the walk names after the run is named
// the same way: a specification that matches nothing, a folder that cannot
// be read, standard input that has nothing to show.
std::vector<list_entry> list_matches(int count, char** specifications, walk_progress* progress)
{
    std::vector<list_entry> list;
    auto add = [&list](const std::string& path) {
        list_entry entry;
        entry.path = path;
        list.push_back(std::move(entry));
        return false;
    };
    for (int i = 0; i < count; ++i) {
        progress->matched = false;
        if (is_standard_input(specifications[i])) {
            if (standard_input_readable(progress)) add(STANDARD_INPUT_SPECIFICATION);
        } else {
            each_match(search_pattern(specifications[i]).c_str(), progress, add);
        }
        if (!progress->matched) progress->unmatched.push_back(specifications[i]);
    }
    return list;
}

// The specifications that matched nothing, named once the run is over; the
// status the run ends with.
int close_walk(const walk_progress& progress)
{
    if (!progress.unmatched.empty()) {
        add_closing_line("No file matches " + quoted_list(progress.unmatched) + ".");
        return EXIT_SOMETHING_UNMATCHED;
    }
    return progress.viewed ? EXIT_DONE : EXIT_NOTHING_VIEWED;
}

// Every argument from the first on is a specification of its own, walked in
// the order given (the user's shell has usually spelled a pattern out into
// names already). A specification that matches nothing is named once the
// run is over, even when others were shown: a mistyped name among good ones
// must not pass unsaid. Those after an Esc were never looked for.
int walk_files(int count, char** specifications)
{
    // Loading into a buffer that was never reserved would write through null.
    if (file_buffer == nullptr) {
        add_closing_line("Not enough memory to view pictures.");
        return EXIT_NOTHING_VIEWED;
    }
    walk_progress progress;
    bool ended_by_user = false;
    for (int i = 0; i < count && !ended_by_user; ++i) {
        progress.matched = false;
        ended_by_user = walk_specification(specifications[i], &progress);
        if (!progress.matched) progress.unmatched.push_back(specifications[i]);
    }
    // The matches that could not be opened have been named already.
    return close_walk(progress);
}

// The DOS switches /Pxx and /Axx may follow the first specification, as
// the usage screen shows it; it is taken out, the rest kept in order.
std::vector<char*> specifications_without_switches(int count, char** arguments)
{
    std::vector<char*> specifications(arguments, arguments + 1);
    for (int i = 1; i < count; ++i) {
        if (!take_dos_switch(arguments[i], program_options)) specifications.push_back(arguments[i]);
    }
    return specifications;
}

int run_file_specification(int count, char** arguments)
{
    std::vector<char*> specifications = specifications_without_switches(count, arguments);
    if (viewer_config.start_50_lines == 1) fifty_line_mode = 1;
    set_picture_mode();
    auto count_left = static_cast<int>(specifications.size());
    if (viewer_config.use_frontend == 1 || program_options.list)
        return show_frontend(count_left, specifications.data());
    return walk_files(count_left, specifications.data());
}

// The command a first argument picks, tested in this order: the two
// switches, compared whole, then anything else as a file specification.
// "/?" is answered before any of them, by the caller.
int run_command(int argc, char** argv)
{
    const char* first = argv[1];
    if (is_switch(first, "-C", "/C")) {
        config_menu();
        return EXIT_DONE;
    }
    if (is_switch(first, "-A", "/A")) {
        int status = add_author_code(argc > 2 ? argv[2] : "");
        if (status != AUTHOR_CODE_ADDED) add_closing_line(AUTHOR_CODE_FAILED_MESSAGE);
        return status;
    }
    return run_file_specification(argc - 1, argv + 1);
}

}  // namespace

bool start_up()
{
    set_direct_video(true);
    set_cursor_shape(CURSOR_HIDDEN);
    save_rectangle(SCREEN_LEFT, SCREEN_TOP, SCREEN_RIGHT, SCREEN_BOTTOM, saved_screen);
    saved_cursor_column = static_cast<int16_t>(cursor_column());
    saved_cursor_row = static_cast<int16_t>(cursor_row());
    if (!load_config()) {
        add_closing_line("Could not read bc3.cfg: " + dos_error_reason() + ".");
        return false;
    }
    // Any other method keeps the start value 0.
    scroll_speed = start_scroll_speed(viewer_config.vga_type);
    file_buffer = far_reserve(MAX_PICTURE_BYTES);
    // Text memory needs no pointer set up here: text_memory() is B800h:0000.
    if (file_buffer == nullptr) {
        standard_output_print("Error:Not enough memory.. %lu bytes free",
                              static_cast<unsigned long>(far_free_bytes()));
        read_key();
    }
    return true;
}

void shut_down()
{
    far_release(file_buffer);
    file_buffer = nullptr;
    restore_rectangle(SCREEN_LEFT, SCREEN_TOP, SCREEN_RIGHT, SCREEN_BOTTOM, saved_screen);
    set_direct_video(false);
    position_cursor(saved_cursor_column, saved_cursor_row);
    set_text_mode(TEXT_MODE_80X25);
    set_cursor_shape(CURSOR_NORMAL);
}

void show_usage()
{
    copy_to_screen(usage_screen);
    position_cursor(USAGE_CURSOR_COLUMN, USAGE_CURSOR_ROW);
}

int show_frontend(int count, char** specifications)
{
    // Loading into a buffer that was never reserved would write through null.
    if (file_buffer == nullptr) {
        add_closing_line("Not enough memory to view pictures.");
        return EXIT_NOTHING_VIEWED;
    }
    walk_progress progress;
    std::vector<list_entry> list = list_matches(count, specifications, &progress);
    progress.viewed = show_file_list(list);
    // Each row that showed a file that could not be opened, as the walk
    // names a match it left out, and each whose read failed when viewed.
    for (const list_entry& entry : list) {
        if (!entry.not_opened.empty()) name_unopened(entry.path, entry.not_opened);
        if (!entry.not_read.empty()) say_not_read(entry.path, entry.not_read);
    }
    return close_walk(progress);
}

int brindlecap_main(int argc, char** argv)
{
    int status = EXIT_DONE;
    if (!start_up()) {
        // Given back as after any run; no command ran on settings unknown.
        shut_down();
        return EXIT_SETTINGS_UNREADABLE;
    }
    if (argc < 2 || std::strcmp(argv[1], USAGE_SWITCH) == 0) {
        // Drawn after shut-down, so the usage is what stays on the display.
        shut_down();
        show_usage();
    } else {
        status = run_command(argc, argv);
        shut_down();
    }
    if (config_save_failed())
        add_closing_line("Could not write bc3.cfg: the settings were not saved.");
    return status;
}

const char* closing_message() { return closing_text.c_str(); }

void reset_program_state()
{
    std::memset(saved_screen, 0, sizeof saved_screen);
    saved_cursor_column = 0;
    saved_cursor_row = 0;
    closing_text.clear();
    reset_config_state();
    reset_viewer_state();
    reset_author_code_state();
    reset_options_state();
}
