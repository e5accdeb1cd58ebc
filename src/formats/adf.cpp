// Artworx: a version byte, the EGA's 64-colour palette, a font, then cells
// 80 to a row.
#include "formats/picture_cells.h"
#include "formats/picture_readers.h"

namespace {

constexpr size_t PALETTE_OFFSET = 1;
constexpr int EGA_PALETTE_COLOURS = 64;
constexpr size_t FONT_OFFSET = PALETTE_OFFSET + EGA_PALETTE_COLOURS * DAC_CHANNELS;
constexpr size_t FONT_BYTES = FONT_CHARACTERS * STANDARD_FONT_HEIGHT;
constexpr size_t CELLS_OFFSET = FONT_OFFSET + FONT_BYTES;
static_assert(CELLS_OFFSET == 4289);

// Which of the 64 colours each of the sixteen attribute colours is: the
// EGA's default palette registers (brown is colour 20, the bright ones 56-63).
constexpr uint8_t ATTRIBUTE_COLOURS[PICTURE_COLOURS] = {0,  1,  2,  3,  4,  5,  20, 7,
                                                        56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace

text_picture read_adf(const uint8_t* data, size_t size)
{
    text_picture picture;
    start_picture(picture, picture_format::adf, STANDARD_PICTURE_WIDTH);
    picture.ice_colours = true;
    if (size < FONT_OFFSET) {
        note_short_data(picture, "palette");
        return picture;
    }
    take_palette(picture, data + PALETTE_OFFSET, ATTRIBUTE_COLOURS);
    if (size < CELLS_OFFSET) {
        note_short_data(picture, "font");
        return picture;
    }
    picture.font.bitmap.assign(data + FONT_OFFSET, data + CELLS_OFFSET);
    picture.has_font = true;
    cell_stream cells{picture};
    for (size_t at = CELLS_OFFSET; size - at >= PICTURE_CELL_BYTES; at += PICTURE_CELL_BYTES)
        if (!append_cell(cells, data[at], data[at + 1])) break;
    return picture;
}
