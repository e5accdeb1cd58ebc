// The three settings, their file "bc3.cfg" in the current directory, and the
// menu that edits them.
#include "program/config/config.h"

#include <cstddef>

#include "console/console.h"
#include "console/dos.h"
#include "console/vga.h"
#include "program/screens/screens.h"

viewer_settings viewer_config = {0, 0, 0};

namespace {

constexpr const char CONFIG_FILE_NAME[] = "bc3.cfg";
constexpr viewer_settings FIRST_RUN_DEFAULTS = {VGA_CHEAP, 0, 1};

// The menu is the top left 57 x 10 cells of its image, shown 5 rows down and
// 7 columns to the right (console positions count from 1).
constexpr int MENU_COLUMNS = 57;
constexpr int MENU_ROWS = 10;
constexpr int MENU_DISPLAY_LEFT = 8;
constexpr int MENU_DISPLAY_TOP = 6;

// The value fields, just after each "[".
constexpr int VALUE_COLUMN = 45;
constexpr int VGA_TYPE_ROW = 10;
constexpr int SCREEN_MODE_ROW = 11;
constexpr int FRONTEND_ROW = 12;
constexpr uint8_t VALUE_ATTRIBUTE = 0x02;  // green on black

constexpr const char* VGA_TYPE_NAMES[] = {"None ", "Cheap", "Good "};
constexpr uint8_t VGA_TYPE_COUNT = 3;

constexpr int KEY_VGA_TYPE = '1';
constexpr int KEY_SCREEN_MODE = '2';
constexpr int KEY_FRONTEND = '3';
constexpr int KEY_QUIT = 'Q';

// Whether the last "Q" could not write the file: the settings then hold in
// memory for this run only, and the entry says so once the run is over.
bool save_failed = false;

void draw_menu()
{
    constexpr size_t MENU_ROW_BYTES = MENU_COLUMNS * CELL_BYTES;
    for (int row = 0; row < MENU_ROWS; ++row) {
        uint8_t* target = text_memory() + (MENU_DISPLAY_TOP - 1 + row) * ROW_BYTES +
                          (MENU_DISPLAY_LEFT - 1) * CELL_BYTES;
        far_copy(target, config_screen + row * ROW_BYTES, MENU_ROW_BYTES);
    }
}

// 0 and 1 swap; any other value read from the file counts as switched on,
// so the first press switches it off.
uint8_t toggled(uint8_t setting) { return setting == 0 ? 1 : 0; }

// Adds one in 8 bits, so a value above Good from the file climbs through
// 255 to None; from a proper value it cycles None, Cheap, Good.
uint8_t next_vga_type(uint8_t vga_type)
{
    auto next = static_cast<uint8_t>(vga_type + 1);
    return next == VGA_TYPE_COUNT ? VGA_NONE : next;
}

// Writes the three bytes; false when the file could not be created or
// written whole.
bool save_config()
{
    buffered_file* file = buffered_open(CONFIG_FILE_NAME, "wb");
    if (file == nullptr) return false;
    bool written = buffered_write_byte(file, viewer_config.vga_type) != BUFFERED_EOF &&
                   buffered_write_byte(file, viewer_config.start_50_lines) != BUFFERED_EOF &&
                   buffered_write_byte(file, viewer_config.use_frontend) != BUFFERED_EOF;
    bool closed = buffered_close(file) == 0;
    return written && closed;
}

// One key code of the menu; true when it leaves the menu.
bool menu_key(int key)
{
    switch (upper_case(key)) {
    case KEY_VGA_TYPE: viewer_config.vga_type = next_vga_type(viewer_config.vga_type); return false;
    case KEY_SCREEN_MODE:
        viewer_config.start_50_lines = toggled(viewer_config.start_50_lines);
        return false;
    case KEY_FRONTEND:
        viewer_config.use_frontend = toggled(viewer_config.use_frontend);
        return false;
    case KEY_QUIT: save_failed = !save_config(); return true;
    default: return false;
    }
}

// A missing byte reads as the end-of-file value cut to 8 bits, 255.
uint8_t read_setting(buffered_file* file) { return static_cast<uint8_t>(buffered_read_byte(file)); }

}  // namespace

bool load_config()
{
    buffered_file* file = buffered_open(CONFIG_FILE_NAME, "rb");
    if (file == nullptr) {
        // Only a file that is not there is a first run: one that is there
        // and cannot be read must not be taken for missing and saved over.
        if (dos_extended_error() != DOS_ERROR_FILE_NOT_FOUND) return false;
        viewer_config = FIRST_RUN_DEFAULTS;
        config_menu();
        file = buffered_open(CONFIG_FILE_NAME, "rb");
    }
    // Still no file: the menu's settings in memory carry this run.
    if (file == nullptr) return true;
    viewer_config.vga_type = read_setting(file);
    viewer_config.start_50_lines = read_setting(file);
    viewer_config.use_frontend = read_setting(file);
    // A file that failed to read is not a short one: its settings are unknown.
    bool read = !buffered_read_failed(file);
    buffered_close(file);
    return read;
}

void config_menu()
{
    draw_menu();
    // Keys are taken one code at a time: the 0 before an extended key changes
    // nothing, and Page Down's second code, 'Q', saves and leaves.
    do {
        show_config_values();
    } while (!menu_key(read_key()));
}

void show_config_values()
{
    set_text_attribute(VALUE_ATTRIBUTE);
    position_cursor(VALUE_COLUMN, VGA_TYPE_ROW);
    // A type beyond Good has no name: the field keeps what it showed.
    if (viewer_config.vga_type < VGA_TYPE_COUNT)
        console_print("%s", VGA_TYPE_NAMES[viewer_config.vga_type]);
    position_cursor(VALUE_COLUMN, SCREEN_MODE_ROW);
    console_print("%s", viewer_config.start_50_lines == 0 ? "25" : "50");
    position_cursor(VALUE_COLUMN, FRONTEND_ROW);
    console_print("%s", viewer_config.use_frontend == 0 ? "No " : "Yes");
}

bool config_save_failed() { return save_failed; }

void reset_config_state()
{
    viewer_config = {0, 0, 0};
    save_failed = false;
}
