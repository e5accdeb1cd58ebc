// Artworx: a version byte, the EGA's 64-colour palette, a font, then cells
// 80 to a row.
#include "formats/picture_cells.h"
#include "formats/picture_readers.h"

namespace {

constexpr size_t PALETTE_OFFSET = 1;
constexpr size_t FONT_OFFSET = PALETTE_OFFSET + EGA_COLOURS * DAC_CHANNELS;
constexpr size_t FONT_BYTES = FONT_CHARACTERS * STANDARD_FONT_HEIGHT;
constexpr size_t CELLS_OFFSET = FONT_OFFSET + FONT_BYTES;
static_assert(CELLS_OFFSET == 4289);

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
    // The attribute colours are the sixteen of the 64 that a mode set's
    // palette registers choose.
    take_palette(picture, data + PALETTE_OFFSET, TEXT_MODE_PALETTE.data());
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
