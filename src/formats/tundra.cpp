// TundraDraw: a stream of cells with 24-bit colours, and cursor placings.
#include <cstring>

#include "formats/picture_cells.h"
#include "formats/picture_readers.h"
#include "formats/text_canvas.h"

namespace {

// Only these four bytes are commands. Every other byte, including CR, LF, ESC and 1Ah, is drawn as
// a glyph.
constexpr uint8_t PLACE = 0x01;            // row, column: 32-bit, high byte first
constexpr uint8_t NEW_FOREGROUND = 0x02;   // character, colour
constexpr uint8_t NEW_BACKGROUND = 0x04;   // character, colour
constexpr uint8_t NEW_BOTH = 0x06;         // character, foreground, background
// The command byte is followed by two 32-bit values: 1 + 4 + 4 bytes.
constexpr size_t PLACE_BYTES = 9;
constexpr size_t COLOUR_BYTES = 4;         // 00h, red, green, blue
// The command byte and the character come before the colours. This gives 6 bytes for one colour
// and 10 for two.
constexpr size_t ONE_COLOUR_BYTES = 2 + COLOUR_BYTES;
constexpr size_t TWO_COLOURS_BYTES = 2 + 2 * COLOUR_BYTES;
constexpr int BACKGROUND_SHIFT = 4;

// The colours carry over from one command to the next and start at 0.
struct tundra_state {
    text_canvas canvas;
    uint32_t foreground = 0;
    uint32_t background = 0;
};

uint32_t big_endian_32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// The top byte of the four is dropped, which leaves 00RRGGBBh.
uint32_t colour_at(const uint8_t* bytes) { return big_endian_32(bytes) & 0xFFFFFF; }

// Values above INT32_MAX become INT32_MAX, and canvas_place then clamps the position to the
// picture.
int clamped_place(uint32_t place) { return static_cast<int>(std::min<uint32_t>(place, INT32_MAX)); }

void put(tundra_state& state, uint8_t character)
{
    text_canvas& canvas = state.canvas;
    // The background's nearest colour fills bits 4-7. With iCE colours set, bit 7 is a bright
    // background.
    canvas.attribute = static_cast<uint8_t>(nearest_standard_colour(state.foreground) |
                                            nearest_standard_colour(state.background)
                                                << BACKGROUND_SHIFT);
    size_t cell = canvas_put(canvas, character);
    if (cell == CANVAS_NO_CELL) return;
    std::vector<uint32_t>& colours = canvas.picture.true_colours;
    // cells holds two bytes a cell and true_colours two entries a cell, so the lengths match and
    // cell * 2 indexes the foreground.
    colours.resize(canvas.picture.cells.size(), 0);  // two colours a cell, as two bytes a cell
    colours[cell * 2] = state.foreground;
    colours[cell * 2 + 1] = state.background;
}

// One command or character: the bytes taken, 0 when the data ends inside it.
size_t tundra_step(tundra_state& state, const uint8_t* data, size_t size)
{
    switch (data[0]) {
    case PLACE:
        if (size < PLACE_BYTES) return 0;
        canvas_place(state.canvas, clamped_place(big_endian_32(data + 1)),
                     clamped_place(big_endian_32(data + 5)));
        return PLACE_BYTES;
    case NEW_FOREGROUND:
    case NEW_BACKGROUND:
        if (size < ONE_COLOUR_BYTES) return 0;
        (data[0] == NEW_FOREGROUND ? state.foreground : state.background) = colour_at(data + 2);
        put(state, data[1]);
        return ONE_COLOUR_BYTES;
    case NEW_BOTH:
        if (size < TWO_COLOURS_BYTES) return 0;
        state.foreground = colour_at(data + 2);
        state.background = colour_at(data + 2 + COLOUR_BYTES);
        put(state, data[1]);
        return TWO_COLOURS_BYTES;
    default: put(state, data[0]); return 1;
    }
}

}  // namespace

text_picture read_tundra(const uint8_t* data, size_t size)
{
    text_picture picture;
    start_picture(picture, picture_format::tundra, STANDARD_PICTURE_WIDTH);
    picture.ice_colours = true;  // a background may be any colour
    if (size < sizeof TUNDRA_SIGNATURE ||
        std::memcmp(data, TUNDRA_SIGNATURE, sizeof TUNDRA_SIGNATURE) != 0) {
        picture.notice = "its TundraDraw header is cut short";
        return picture;
    }
    tundra_state state{text_canvas{picture}};
    // The loop starts after the signature. Unlike run_canvas, it does not stop at 1Ah.
    for (size_t at = sizeof TUNDRA_SIGNATURE; at < size;) {
        size_t taken = tundra_step(state, data + at, size - at);
        if (taken == 0) {
            note_short_data(picture, "last code");
            break;
        }
        at += taken;
    }
    // The padding gives rows that add_rows grew without a put their two colours, as 0.
    picture.true_colours.resize(picture.cells.size(), 0);
    return picture;
}
