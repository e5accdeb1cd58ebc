// Avatar/0: text with ^V commands and ^Y repeats, and with ANSI mixed in.
#include "formats/picture_readers.h"
#include "formats/text_canvas.h"

namespace {

constexpr uint8_t CLEAR_SCREEN = 0x0C;  // ^L
constexpr uint8_t REPEAT = 0x19;        // ^Y character count
constexpr uint8_t COMMAND = 0x16;       // ^V and a command byte
constexpr uint8_t CLEARED_ATTRIBUTE = 0x03;  // what ^L leaves: cyan on black
constexpr uint8_t BLINK_BIT = 0x80;

enum avatar_command : uint8_t {
    SET_ATTRIBUTE = 0x01,  // then the attribute
    BLINK_ON = 0x02,
    CURSOR_UP = 0x03,
    CURSOR_DOWN = 0x04,
    CURSOR_LEFT = 0x05,
    CURSOR_RIGHT = 0x06,
    CLEAR_TO_LINE_END = 0x07,
    GO_TO = 0x08,  // then row and column, from 1
};

// The bytes each command takes after ^V and its own byte; the commands of
// later Avatar levels are passed over whole (their areas are not drawn).
size_t argument_bytes(uint8_t command, const uint8_t* arguments, size_t available)
{
    switch (command) {
    case SET_ATTRIBUTE: return 1;
    case GO_TO: return 2;
    case 0x0A:  // scroll an area up
    case 0x0B: return 5;  // and down: lines, then the corners
    case 0x0C: return 3;  // clear an area: attribute, lines, columns
    case 0x0D: return 4;  // fill an area: attribute, character, lines, columns
    case 0x19: return available > 0 ? 2 + arguments[0] : 1;  // repeat a pattern
    default: return 0;
    }
}

void act_on(text_canvas& canvas, uint8_t command, const uint8_t* arguments)
{
    switch (command) {
    case SET_ATTRIBUTE: canvas.attribute = arguments[0]; break;
    case BLINK_ON: canvas.attribute |= BLINK_BIT; break;
    case CURSOR_UP: canvas_place(canvas, canvas.row - 1, canvas.column); break;
    case CURSOR_DOWN: canvas_place(canvas, canvas.row + 1, canvas.column); break;
    case CURSOR_LEFT: canvas_place(canvas, canvas.row, canvas.column - 1); break;
    case CURSOR_RIGHT: canvas_place(canvas, canvas.row, canvas.column + 1); break;
    case CLEAR_TO_LINE_END: canvas_clear_to_line_end(canvas); break;
    case GO_TO: canvas_place(canvas, arguments[0] - 1, arguments[1] - 1); break;
    default: break;
    }
}

size_t command_step(text_canvas& canvas, const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    size_t arguments = argument_bytes(data[1], data + 2, size - 2);
    if (size - 2 < arguments) return 0;
    act_on(canvas, data[1], data + 2);
    return 2 + arguments;
}

size_t avatar_step(text_canvas& canvas, const uint8_t* data, size_t size)
{
    switch (data[0]) {
    case CLEAR_SCREEN:
        canvas_clear(canvas);
        canvas.attribute = CLEARED_ATTRIBUTE;
        return 1;
    case REPEAT:
        if (size < 3) return 0;
        for (int count = 0; count < data[2]; ++count) canvas_put(canvas, data[1]);
        return 3;
    case COMMAND: return command_step(canvas, data, size);
    default: return canvas_text_step(canvas, data, size);
    }
}

}  // namespace

text_picture read_avatar(const uint8_t* data, size_t size)
{
    return read_on_canvas(picture_format::avatar, data, size, avatar_step);
}
