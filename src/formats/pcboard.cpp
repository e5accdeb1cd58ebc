// PCBoard: text with @-codes for colour, clearing and the cursor's column.
#include <cstring>

#include "formats/picture_readers.h"
#include "formats/text_canvas.h"

namespace {

constexpr char COLOUR_CODE[] = "@X";  // then background and foreground digits
constexpr size_t COLOUR_CODE_BYTES = 4;
constexpr char CLEAR_CODE[] = "@CLS@";
constexpr char POSITION_CODE[] = "@POS:";  // then the column, from 1, and '@'
constexpr size_t MAX_POSITION_DIGITS = 3;

bool starts_with(const uint8_t* data, size_t size, const char* text)
{
    size_t length = std::strlen(text);
    return size >= length && std::memcmp(data, text, length) == 0;
}

int hex_digit(uint8_t byte)
{
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    return -1;
}

// @POS:n@ moves the cursor to column n; the bytes taken, or 0 when the
// code is not whole.
size_t position_code(text_canvas& canvas, const uint8_t* data, size_t size)
{
    size_t at = sizeof POSITION_CODE - 1;
    int column = 0;
    size_t digits = 0;
    for (; at < size && digits < MAX_POSITION_DIGITS && data[at] >= '0' && data[at] <= '9';
         ++at, ++digits)
        column = column * 10 + (data[at] - '0');
    if (digits == 0 || at >= size || data[at] != '@') return 0;
    canvas_place(canvas, canvas.row, column - 1);
    return at + 1;
}

// The @-code at data[0]: the bytes it takes, or 0 when it is none (the '@'
// is then a glyph like any other).
size_t at_code(text_canvas& canvas, const uint8_t* data, size_t size)
{
    if (starts_with(data, size, COLOUR_CODE) && size >= COLOUR_CODE_BYTES) {
        int background = hex_digit(data[2]);
        int foreground = hex_digit(data[3]);
        if (background < 0 || foreground < 0) return 0;
        canvas.attribute = static_cast<uint8_t>(background << 4 | foreground);
        return COLOUR_CODE_BYTES;
    }
    if (starts_with(data, size, CLEAR_CODE)) {
        canvas_clear(canvas);
        return sizeof CLEAR_CODE - 1;
    }
    if (starts_with(data, size, POSITION_CODE)) return position_code(canvas, data, size);
    return 0;
}

// One code or one byte of text.
size_t pcboard_step(text_canvas& canvas, const uint8_t* data, size_t size)
{
    if (data[0] == '@') {
        size_t taken = at_code(canvas, data, size);
        if (taken != 0) return taken;
    }
    return canvas_text_step(canvas, data, size);
}

}  // namespace

text_picture read_pcboard(const uint8_t* data, size_t size)
{
    return read_on_canvas(picture_format::pcboard, data, size, pcboard_step);
}
