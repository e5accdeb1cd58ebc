// The DOS console library the program is written against: text attribute,
// cursor, formatted output, keys, delays, text modes, screen rectangles,
// standard output and exit.
#pragma once

#include <cstdint>

#include "console/cursor_shape.h"
#include "console/letters.h"
#include "machine/keys.h"  // the key codes read_key gives

constexpr int TEXT_MODE_80X25 = 3;
constexpr int TEXT_MODE_80X50 = 0x40;

void set_text_attribute(uint8_t attribute);
uint8_t text_attribute();

// Counted from 1, column first. A place off the screen is ignored.
void position_cursor(int column, int row);
int cursor_column();
int cursor_row();

// Formatted console output: "%s", "%u", "%lu", "%d" and "%c" (low byte of its
// argument). Each byte is drawn at the cursor in the current attribute and
// the cursor moves right, wrapping after column 80 and scrolling the screen up
// at the bottom. 7 rings the bell, 8 moves one column left (not past column 1)
// erasing nothing, 10 moves one row down in the same column, 13 to column 1.
void console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// DOS standard output, with the same formats.
void standard_output_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Waits for a key, no echo. Ctrl-C gives 3; an extended key gives 0 and then
// its scan code on the next read.
int read_key();
// Whether a key is waiting to be read, without waiting for one (a DOS
// program's kbhit). The screen is shown first, as read_key shows it, so that
// a program busy between keys is seen at work.
bool key_pressed();

void delay_ms(unsigned milliseconds);
// The PC's timer, read as a DOS program reads the BIOS tick count and the
// timer chip's count within the tick: microseconds from an arbitrary start,
// of which only differences mean anything. Reading it waits for nothing.
uint64_t timer_microseconds();

// 3 (80x25) or 0x40 (80x50). Text memory and the cursor's place are kept;
// the display start and preset row scan go back to 0, the cursor shape to
// normal and attribute bit 7 to blinking, as a mode set does on the adapter.
void set_text_mode(int mode);
int screen_rows();

void set_cursor_shape(int shape);
int cursor_shape();

// Cells of a 1-based inclusive rectangle, row by row, 2 bytes a cell.
void save_rectangle(int left, int top, int right, int bottom, uint8_t* destination);
void restore_rectangle(int left, int top, int right, int bottom, const uint8_t* source);

void set_direct_video(bool on);
bool direct_video();

// The title of the picture on show, for the window or terminal that shows the
// machine, and the user's own title back. Texts in code page 437.
void show_picture_title(const char* title, const char* author, const char* group);
void restore_title();
// The picture on show asks to be seen stretched to 4:3, as on a CRT.
void show_crt_aspect(bool stretched);

// Ends the program at once with the given status: the host gives the real
// machine back.
[[noreturn]] void dos_exit(int status);

// Back to the state of a machine just switched on: every emulated module.
void reset_console();
