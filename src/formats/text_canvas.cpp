// The text formats' screen: cursor moves, wraps, clears, and the ANSI
// escape sequences a terminal of the time understood.
#include "formats/text_canvas.h"

#include <algorithm>

#include "formats/picture_cells.h"
#include "machine/colours.h"

namespace {

// ESC begins an escape sequence. Parameters past the sixteenth are not given new slots: their
// digits run on into the sixteenth value, which MAX_PARAMETER caps.
constexpr uint8_t ESC = 0x1B;
constexpr uint8_t END_OF_FILE = 0x1A;
constexpr int TAB_STOP = 8;
constexpr int MAX_PARAMETERS = 16;
constexpr int MAX_PARAMETER = 9999;  // more digits only move as far as this

// Attribute layout: bits 0-2 foreground, bit 3 bright, bits 4-6 background, bit 7 blink.
constexpr uint8_t FOREGROUND_BITS = 0x07;
constexpr uint8_t BRIGHT_BIT = 0x08;
constexpr uint8_t BACKGROUND_BITS = 0x70;
constexpr uint8_t BLINK_BIT = 0x80;
constexpr int BACKGROUND_SHIFT = 4;

// count is the number of parameter slots opened. A final_byte of 0 means no control sequence was
// read.
struct escape_sequence {
    int parameters[MAX_PARAMETERS] = {};
    int count = 0;
    uint8_t final_byte = 0;
};

// 0 when the data ends before the final byte.
size_t parse_escape(const uint8_t* data, size_t size, escape_sequence& sequence)
{
    // A lone ESC as the last byte counts as cut short, so run_canvas adds a notice and stops
    // there.
    if (size < 2) return 0;
    if (data[1] != '[') return 2;  // not a control sequence: ESC and the byte after go
    size_t at = 2;
    bool in_number = false;
    for (; at < size; ++at) {
        uint8_t byte = data[at];
        if (byte >= '0' && byte <= '9') {
            if (!in_number && sequence.count < MAX_PARAMETERS) sequence.parameters[sequence.count++] = 0;
            in_number = true;
            int& value = sequence.parameters[std::max(sequence.count - 1, 0)];
            // The value is capped as it grows. For example, the digits "12345" give 1, 12, 123,
            // 1234 and then 9999.
            value = std::min(value * 10 + (byte - '0'), MAX_PARAMETER);
        } else if (byte == ';') {
            // A ';' with no digits before it opens a 0 slot. So "ESC[;5H" holds {0, 5}, and
            // parameter() reads that 0 as missing.
            if (!in_number && sequence.count < MAX_PARAMETERS) sequence.parameters[sequence.count++] = 0;
            in_number = false;
        } else if (byte >= 0x40 && byte <= 0x7E) {
            sequence.final_byte = byte;
            return at + 1;
        }
        // Private markers and intermediates ('?', ' ', ...) are passed over.
    }
    return 0;
}

// Both an absent parameter and 0 give `missing`, as terminals take them. So "ESC[0A" moves up one
// row, the same as "ESC[A".
int parameter(const escape_sequence& sequence, int index, int missing)
{
    return index < sequence.count && sequence.parameters[index] != 0 ? sequence.parameters[index]
                                                                     : missing;
}

void set_bits(uint8_t& attribute, uint8_t bits, uint8_t value)
{
    attribute = static_cast<uint8_t>((attribute & ~bits) | value);
}

// With no parameters ("ESC[m") the attribute is reset. Codes 39 and 49 set only the foreground and
// background bits, so bright and blink stay as they were.
void select_rendition(text_canvas& canvas, const escape_sequence& sequence)
{
    uint8_t& attribute = canvas.attribute;
    if (sequence.count == 0) attribute = CANVAS_START_ATTRIBUTE;
    for (int index = 0; index < sequence.count; ++index) {
        int value = sequence.parameters[index];
        if (value == 0) attribute = CANVAS_START_ATTRIBUTE;
        else if (value == 1) attribute |= BRIGHT_BIT;
        else if (value == 22) set_bits(attribute, BRIGHT_BIT, 0);
        else if (value == 5 || value == 6) attribute |= BLINK_BIT;
        else if (value == 25) set_bits(attribute, BLINK_BIT, 0);
        else if (value >= 30 && value <= 37)
            set_bits(attribute, FOREGROUND_BITS, pc_colour_of_ansi(value - 30));
        else if (value == 39) set_bits(attribute, FOREGROUND_BITS, CANVAS_START_ATTRIBUTE);
        else if (value >= 40 && value <= 47)
            set_bits(attribute, BACKGROUND_BITS,
                     static_cast<uint8_t>(pc_colour_of_ansi(value - 40) << BACKGROUND_SHIFT));
        else if (value == 49) set_bits(attribute, BACKGROUND_BITS, 0);
    }
}

void act_on(text_canvas& canvas, const escape_sequence& sequence)
{
    // This value is the repeat count for the moves and the row for H/f.
    int count = parameter(sequence, 0, 1);
    switch (sequence.final_byte) {
    case 'A': canvas_place(canvas, canvas.row - count, canvas.column); break;
    case 'B': canvas_place(canvas, canvas.row + count, canvas.column); break;
    case 'C': canvas_place(canvas, canvas.row, canvas.column + count); break;
    case 'D': canvas_place(canvas, canvas.row, canvas.column - count); break;
    case 'H':
    // Positions in the sequence count from 1. "ESC[H" goes to (0,0) and "ESC[5;10H" goes to (4,9).
    case 'f': canvas_place(canvas, count - 1, parameter(sequence, 1, 1) - 1); break;
    case 'J':
        // Only "ESC[2J" clears. "ESC[J" and "ESC[1J" do nothing.
        if (parameter(sequence, 0, 0) == 2) canvas_clear(canvas);
        break;
    case 'K': canvas_clear_to_line_end(canvas); break;
    case 'm': select_rendition(canvas, sequence); break;
    // The saved position starts at (0,0), so a 'u' with no 's' before it sends the cursor home.
    case 's':
        canvas.saved_row = canvas.row;
        canvas.saved_column = canvas.column;
        break;
    case 'u': canvas_place(canvas, canvas.saved_row, canvas.saved_column); break;
    default: break;
    }
}

// cell_at has no bounds check. Callers reach it only for rows already added.
uint8_t* cell_at(text_canvas& canvas, int row, int column)
{
    text_picture& picture = canvas.picture;
    return picture.cells.data() +
           (static_cast<size_t>(row) * picture.width + column) * PICTURE_CELL_BYTES;
}

}  // namespace

size_t canvas_put(text_canvas& canvas, uint8_t glyph)
{
    text_picture& picture = canvas.picture;
    // The picture is grown to hold the cursor's row. When add_rows refuses, the glyph is dropped
    // and the cursor does not move.
    if (!add_rows(picture, static_cast<size_t>(canvas.row) + 1)) return CANVAS_NO_CELL;
    uint8_t* cell = cell_at(canvas, canvas.row, canvas.column);
    cell[0] = glyph;
    cell[1] = canvas.attribute;
    // As on the PC's console, the cursor wraps as soon as the row is full, so
    // a full row ended by CR LF leaves an empty row below it.
    if (++canvas.column == picture.width) canvas_place(canvas, canvas.row + 1, 0);
    // The index is the byte offset divided by two bytes a cell, which is the index that
    // tundra.cpp's true_colours uses.
    return static_cast<size_t>(cell - picture.cells.data()) / PICTURE_CELL_BYTES;
}

void canvas_place(text_canvas& canvas, int row, int column)
{
    // One row past the bound is room enough to say the picture was cut.
    int last_row = static_cast<int>(std::min<size_t>(most_rows(canvas.picture), INT32_MAX - 1));
    canvas.row = std::clamp(row, 0, last_row);
    // Unlike canvas_put, a move past the right edge stops at the last column and does not wrap.
    canvas.column = std::clamp(column, 0, canvas.picture.width - 1);
}

void canvas_clear(text_canvas& canvas)
{
    // The attribute and the saved position survive a clear. Only the cells and the cursor are
    // reset.
    canvas.picture.cells.clear();
    canvas.picture.rows = 0;
    canvas.row = 0;
    canvas.column = 0;
}

void canvas_clear_to_line_end(text_canvas& canvas)
{
    if (canvas.row >= canvas.picture.rows) return;  // nothing written there yet
    for (int column = canvas.column; column < canvas.picture.width; ++column) {
        uint8_t* cell = cell_at(canvas, canvas.row, column);
        cell[0] = ' ';
        cell[1] = canvas.attribute;
    }
}

bool canvas_control(text_canvas& canvas, uint8_t byte)
{
    switch (byte) {
    case '\r': canvas.column = 0; return true;
    case '\n': canvas_place(canvas, canvas.row + 1, 0); return true;
    case '\t':
        // A tab moves to the next multiple of 8. For example, column 5 goes to 8 and column 8 goes
        // to 16, while column 79 asks for 80 and is clamped to 79.
        canvas_place(canvas, canvas.row, (canvas.column / TAB_STOP + 1) * TAB_STOP);
        return true;
    // Backspace only moves the cursor and erases nothing. At column 0 it stays put.
    case '\b': canvas_place(canvas, canvas.row, canvas.column - 1); return true;
    default: return false;
    }
}

size_t canvas_escape(text_canvas& canvas, const uint8_t* data, size_t size)
{
    escape_sequence sequence;
    size_t taken = parse_escape(data, size, sequence);
    // A two-byte non-'[' sequence returns 2 with no final byte, so those bytes are consumed and
    // nothing is done.
    if (taken != 0 && sequence.final_byte != 0) act_on(canvas, sequence);
    return taken;
}

size_t canvas_text_step(text_canvas& canvas, const uint8_t* data, size_t size)
{
    if (data[0] == ESC) return canvas_escape(canvas, data, size);
    if (!canvas_control(canvas, data[0])) canvas_put(canvas, data[0]);
    return 1;
}

void run_canvas(text_canvas& canvas, const uint8_t* data, size_t size, canvas_step step)
{
    // Bytes from the first 1Ah on, such as a SAUCE block after it, are never drawn.
    for (size_t at = 0; at < size && data[at] != END_OF_FILE;) {
        size_t taken = step(canvas, data + at, size - at);
        if (taken == 0) {
            note_short_data(canvas.picture, "last code");
            return;
        }
        at += taken;
    }
}

text_picture read_on_canvas(picture_format format, const uint8_t* data, size_t size,
                            canvas_step step)
{
    text_picture picture;
    // The canvas holds a reference to `picture`, so the cells it writes are the ones returned.
    start_picture(picture, format, STANDARD_PICTURE_WIDTH);
    text_canvas canvas{picture};
    run_canvas(canvas, data, size, step);
    return picture;
}
