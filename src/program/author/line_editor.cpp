// The line editor: one line of text typed into a caller's buffer, drawn as it
// is typed. The hardware cursor stays hidden for the whole run, so the editor
// draws a block of its own after the text; every movement is relative, made
// with backspaces through the console, so the editor keeps no column or row.
#include "program/author/author.h"

#include "console/console.h"

namespace {

constexpr uint8_t BLOCK_CURSOR = 219;  // a full block in code page 437
constexpr uint8_t TEXT_END = 0;
// What Ctrl-X leaves in byte 0; the next character or the closing NUL always
// overwrites it before the editor returns.
constexpr uint8_t EMPTIED_FIELD_MARK = 10;

void draw_block_cursor(uint8_t cursor_attribute)
{
    set_text_attribute(cursor_attribute);
    console_print("%c", BLOCK_CURSOR);
}

// Back onto the block, a blank over it, back again, and the character where
// the block stood; the block moves one cell on.
void type_character(uint8_t key, uint8_t text_attribute, uint8_t cursor_attribute)
{
    set_text_attribute(text_attribute);
    console_print("%c %c%c", KEY_BACKSPACE, KEY_BACKSPACE, key);
    draw_block_cursor(cursor_attribute);
}

// Blanks the last character and the block after it, then draws the block
// where the character stood.
void erase_last_character(uint8_t text_attribute, uint8_t cursor_attribute)
{
    set_text_attribute(text_attribute);
    console_print("%c%c  %c%c", KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE);
    draw_block_cursor(cursor_attribute);
}

// Each pass blanks the last character and the cell after it and leaves a
// star where the character stood, so the field empties right to left; the
// block then replaces the last star in the field's first column.
void draw_emptied_field(int16_t length, uint8_t text_attribute, uint8_t cursor_attribute)
{
    if (length > 0) {
        set_text_attribute(text_attribute);
        for (int16_t pass = 0; pass < length; ++pass) {
            console_print("%c%c  %c%c*", KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE,
                          KEY_BACKSPACE);
        }
    }
    set_text_attribute(cursor_attribute);
    console_print("%c%c", KEY_BACKSPACE, BLOCK_CURSOR);
}

// The caller gives room for max_length + 1 bytes, so byte 1 exists only in a
// field that takes a character; a field of length 0 has room for its NUL
// alone, and the mark's closing 0 must not land past it.
void mark_emptied(int16_t max_length, uint8_t* buffer)
{
    buffer[0] = EMPTIED_FIELD_MARK;
    if (max_length > 0) buffer[1] = TEXT_END;
}

}  // namespace

int16_t edit_line(int16_t max_length, uint8_t* buffer, uint8_t text_attribute,
                  uint8_t cursor_attribute)
{
    draw_block_cursor(cursor_attribute);
    int16_t position = 0;
    for (;;) {
        int key = read_key();
        if (key == KEY_EXTENDED) {
            read_key();  // the scan code: arrows and function keys do nothing here
        } else if (key == KEY_ENTER) {
            break;
        } else if (key == KEY_CTRL_X) {
            draw_emptied_field(position, text_attribute, cursor_attribute);
            mark_emptied(max_length, buffer);
            position = 0;
        } else if (key == KEY_BACKSPACE) {
            if (position > 0) {
                erase_last_character(text_attribute, cursor_attribute);
                --position;
            }
        } else if (position < max_length) {
            type_character(static_cast<uint8_t>(key), text_attribute, cursor_attribute);
            buffer[position] = static_cast<uint8_t>(key);
            ++position;
        }
    }
    buffer[position] = TEXT_END;
    return position;
}
