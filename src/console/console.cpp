// The console library: a text attribute and a cursor over the whole screen,
// formatted output stored straight into text memory, keys, delays, text
// modes and screen rectangles.
#include "console/console.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/adapter.h"
#include "console/dos.h"
#include "console/format.h"
#include "console/host.h"
#include "console/xms.h"
#include "console/vga.h"

namespace {

constexpr uint8_t DEFAULT_ATTRIBUTE = 0x07;  // light grey on black
constexpr uint8_t BLANK = ' ';
constexpr char BELL = 7;
constexpr char BACKSPACE = 8;
constexpr char LINE_FEED = 10;
constexpr char CARRIAGE_RETURN = 13;

// This is the attribute each drawn glyph takes, and the attribute that blanks the row a scroll
// brings in.
uint8_t current_attribute = DEFAULT_ATTRIBUTE;
bool direct_video_on = false;

// Columns and rows count from 1. For example, column 3 of row 2 lies at ROW_BYTES + 2 *
// CELL_BYTES.
size_t cell_offset(int column, int row)
{
    return static_cast<size_t>(row - 1) * ROW_BYTES + static_cast<size_t>(column - 1) * CELL_BYTES;
}

// Each row moves up one. memmove is needed because source and destination overlap. The freed last
// row gets blanks in the current attribute, not the default one.
void scroll_screen_up()
{
    adapter_state& vga = adapter();
    size_t screen_bytes = static_cast<size_t>(vga.rows) * ROW_BYTES;
    std::memmove(vga.memory, vga.memory + ROW_BYTES, screen_bytes - ROW_BYTES);
    uint8_t* last_row = vga.memory + screen_bytes - ROW_BYTES;
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
        last_row[column * CELL_BYTES] = BLANK;
        last_row[column * CELL_BYTES + 1] = current_attribute;
    }
}

// On the last row the cursor stays where it is and the screen scrolls instead.
void next_row()
{
    adapter_state& vga = adapter();
    if (vga.cursor_row < vga.rows) {
        ++vga.cursor_row;
    } else {
        scroll_screen_up();
    }
}

// Writes at the cursor, then advances it. Passing the last column wraps to column 1 of the next
// row, which can scroll the screen.
void draw_glyph(uint8_t glyph)
{
    adapter_state& vga = adapter();
    uint8_t* cell = vga.memory + cell_offset(vga.cursor_column, vga.cursor_row);
    cell[0] = glyph;
    cell[1] = current_attribute;
    if (++vga.cursor_column > SCREEN_COLUMNS) {
        vga.cursor_column = 1;
        next_row();
    }
}

// Works like a teletype. Backspace moves left without erasing and stops at column 1. A line feed
// only moves down, so text needs a carriage return as well to start at column 1. Every other byte,
// controls included, is drawn as a glyph.
void console_put(uint8_t byte)
{
    adapter_state& vga = adapter();
    switch (byte) {
    case BELL: current_host().bell(); break;
    case BACKSPACE:
        if (vga.cursor_column > 1) --vga.cursor_column;
        break;
    case LINE_FEED: next_row(); break;
    case CARRIAGE_RETURN: vga.cursor_column = 1; break;
    default: draw_glyph(byte); break;
    }
}

void console_write(const std::string& text)
{
    for (char byte : text) console_put(static_cast<uint8_t>(byte));
}

// The corners are inclusive and count from 1. An inverted or partly off-screen rectangle is
// refused.
bool rectangle_on_screen(int left, int top, int right, int bottom)
{
    return left >= 1 && top >= 1 && left <= right && top <= bottom && right <= SCREEN_COLUMNS &&
           bottom <= adapter().rows;
}

}  // namespace

void set_text_attribute(uint8_t attribute) { current_attribute = attribute; }
uint8_t text_attribute() { return current_attribute; }

// A position off the screen is ignored, and the cursor stays where it was.
void position_cursor(int column, int row)
{
    adapter_state& vga = adapter();
    if (column < 1 || column > SCREEN_COLUMNS || row < 1 || row > vga.rows) return;
    vga.cursor_column = column;
    vga.cursor_row = row;
}

int cursor_column() { return adapter().cursor_column; }
int cursor_row() { return adapter().cursor_row; }

void console_print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = format_dos_text(format, arguments);
    va_end(arguments);
    console_write(text);
}

// When the host says standard output is the console, the text goes into text memory like
// console_print. Otherwise the host writes it out.
void standard_output_print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = format_dos_text(format, arguments);
    va_end(arguments);
    Host& host = current_host();
    if (host.standard_output_is_console()) {
        console_write(text);
    } else {
        host.standard_output(text);
    }
}

int read_key()
{
    // The screen is handed to the host first, so whatever was drawn is visible while the key is
    // awaited.
    present_display();
    return current_host().read_key_byte();
}

bool key_pressed()
{
    present_display();
    return current_host().key_waiting();
}

void delay_ms(unsigned milliseconds)
{
    present_display();
    current_host().sleep_ms(milliseconds);
}

uint64_t timer_microseconds() { return current_host().now_microseconds(); }

// Any mode other than the two text modes is ignored, and the row count stays as it was.
void set_text_mode(int mode)
{
    adapter_state& vga = adapter();
    int cell_height = 0;
    if (mode == TEXT_MODE_80X25) {
        vga.rows = ROWS_80X25;
        cell_height = CELL_HEIGHT_80X25;
    } else if (mode == TEXT_MODE_80X50) {
        vga.rows = ROWS_80X50;
        cell_height = CELL_HEIGHT_80X50;
    } else {
        return;
    }
    // A mode set reprograms every unit from the mode's table: the display
    // starts at the top again, rows are 80 cells apart, 9-dot cells, the
    // ROM font, the default palette and colours, and blink on.
    load_text_mode_registers(cell_height);
    vga.cursor_shape = CURSOR_NORMAL;
    // After switching from 50 rows to 25, the cursor would otherwise sit below the screen.
    if (vga.cursor_row > vga.rows) vga.cursor_row = vga.rows;
}

int screen_rows() { return adapter().rows; }

void set_cursor_shape(int shape) { adapter().cursor_shape = shape; }
int cursor_shape() { return adapter().cursor_shape; }

// `destination` must hold (right - left + 1) * CELL_BYTES bytes for each row from top to bottom,
// with the rows packed one after another. Nothing is copied for a rectangle that is not on the
// screen.
void save_rectangle(int left, int top, int right, int bottom, uint8_t* destination)
{
    if (!rectangle_on_screen(left, top, right, bottom)) return;
    size_t row_bytes = static_cast<size_t>(right - left + 1) * CELL_BYTES;
    for (int row = top; row <= bottom; ++row, destination += row_bytes) {
        std::memcpy(destination, adapter().memory + cell_offset(left, row), row_bytes);
    }
}

// Reads the same packed layout that save_rectangle writes.
void restore_rectangle(int left, int top, int right, int bottom, const uint8_t* source)
{
    if (!rectangle_on_screen(left, top, right, bottom)) return;
    size_t row_bytes = static_cast<size_t>(right - left + 1) * CELL_BYTES;
    for (int row = top; row <= bottom; ++row, source += row_bytes) {
        std::memcpy(adapter().memory + cell_offset(left, row), source, row_bytes);
    }
}

void set_direct_video(bool on) { direct_video_on = on; }
bool direct_video() { return direct_video_on; }

void show_picture_title(const char* title, const char* author, const char* group)
{
    current_host().show_title(title, author, group);
}

void restore_title() { current_host().restore_title(); }

void show_crt_aspect(bool stretched) { current_host().show_crt_aspect(stretched); }

void dos_exit(int status)
{
    // The last screen is handed over before the host ends the run.
    present_display();
    current_host().leave(status);
    std::abort();  // a host that returns from leave() is broken
}

// The cursor position and the text mode live in the adapter state, so reset_adapter resets them.
// Only the attribute and the direct-video flag belong to this file.
void reset_console()
{
    reset_adapter();
    reset_dos();
    reset_xms();
    current_attribute = DEFAULT_ATTRIBUTE;
    direct_video_on = false;
}
