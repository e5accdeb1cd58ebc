// Binary text: the bytes are the cells, as they stood in text memory.
#include "formats/picture_cells.h"
#include "formats/picture_readers.h"

text_picture read_bin(const uint8_t* data, size_t size, int width)
{
    text_picture picture;
    start_picture(picture, picture_format::bin, width);
    cell_stream stream{picture};
    size_t whole_cells = size / PICTURE_CELL_BYTES;
    for (size_t cell = 0; cell < whole_cells; ++cell) {
        const uint8_t* pair = data + cell * PICTURE_CELL_BYTES;
        if (!append_cell(stream, pair[0], pair[1])) break;
    }
    // A lone last byte is a character without its attribute.
    if (size % PICTURE_CELL_BYTES != 0) note_short_data(picture, "last cell");
    return picture;
}
