// iCE Draw: a header with the picture's corners, cells with runs, and the
// font and palette at the end.
#include <cstring>

#include "formats/picture_cells.h"
#include "formats/picture_readers.h"

namespace {

// The header is the four-byte signature followed by the 16-bit corners x1, y1, x2 and y2, so x1
// sits at 4, x2 at 8 and the cells start at 12; y1 and y2 are never read.
constexpr size_t X1_OFFSET = 4;
constexpr size_t X2_OFFSET = 8;
constexpr size_t HEADER_BYTES = 12;
constexpr size_t FONT_BYTES = FONT_CHARACTERS * STANDARD_FONT_HEIGHT;
constexpr size_t PALETTE_BYTES = PICTURE_COLOURS * DAC_CHANNELS;
// The font and palette are taken from the file's last bytes, so the cells are whatever lies
// between the header and this trailer.
constexpr size_t TRAILER_BYTES = FONT_BYTES + PALETTE_BYTES;

// A run: the cell 01h 00h, a count (only its low byte counts, as iCE Draw
// wrote it), and the cell repeated.
constexpr uint8_t RUN_CHARACTER = 0x01;
constexpr uint8_t RUN_ATTRIBUTE = 0x00;
// A run takes six bytes: the 01h 00h marker cell, the two-byte count and the cell to repeat.
constexpr size_t RUN_BYTES = 6;
constexpr size_t RUN_COUNT_OFFSET = 2;
constexpr size_t RUN_CELL_OFFSET = 4;

bool is_run(const uint8_t* cell) { return cell[0] == RUN_CHARACTER && cell[1] == RUN_ATTRIBUTE; }

// Cells run from HEADER_BYTES up to `end`. Each step advances only by what the remaining bytes
// hold, so `at` never passes `end` and the unsigned differences cannot wrap. An odd byte left over
// at the end is ignored.
void read_cells(const uint8_t* data, size_t end, cell_stream& cells)
{
    size_t at = HEADER_BYTES;
    while (end - at >= PICTURE_CELL_BYTES) {
        const uint8_t* cell = data + at;
        if (!is_run(cell)) {
            // A false return means the picture can hold no more cells, so reading stops there.
            if (!append_cell(cells, cell[0], cell[1])) return;
            at += PICTURE_CELL_BYTES;
            continue;
        }
        // A run marker with fewer than six bytes left cannot hold its count and cell, so the file
        // is noted as cut short.
        if (end - at < RUN_BYTES) {
            note_short_data(cells.picture, "last run");
            return;
        }
        // Only the low count byte is used, so a run repeats 0 to 255 times; for example, 01 00 05
        // 00 DB 0F writes five cells of character DBh with attribute 0Fh. A count of 0 writes
        // nothing but still takes its six bytes.
        int count = cell[RUN_COUNT_OFFSET];
        for (int repeat = 0; repeat < count; ++repeat)
            if (!append_cell(cells, cell[RUN_CELL_OFFSET], cell[RUN_CELL_OFFSET + 1])) return;
        at += RUN_BYTES;
    }
}

}  // namespace

text_picture read_idf(const uint8_t* data, size_t size)
{
    text_picture picture;
    start_picture(picture, picture_format::idf, STANDARD_PICTURE_WIDTH);
    // This is set before the checks, so a rejected file still reports iCE colours.
    picture.ice_colours = true;
    // Checking for the header and trailer together guarantees font_start >= HEADER_BYTES, which
    // read_cells relies on.
    if (size < HEADER_BYTES + TRAILER_BYTES ||
        std::memcmp(data, IDF_SIGNATURE, sizeof IDF_SIGNATURE) != 0) {
        picture.notice = "it is too short for an iCE Draw picture";
        return picture;
    }
    int x1 = little_endian_16(data + X1_OFFSET);
    int x2 = little_endian_16(data + X2_OFFSET);
    if (x2 < x1 || x2 - x1 >= MAX_PICTURE_WIDTH) {
        picture.notice = "its corners give no width it can be shown in";
        return picture;
    }
    // The corners are inclusive: for example, x1 = 0 and x2 = 79 give 80 columns. The check above
    // limits the width to 1 through MAX_PICTURE_WIDTH.
    picture.width = x2 - x1 + 1;
    size_t font_start = size - TRAILER_BYTES;
    picture.font.bitmap.assign(data + font_start, data + font_start + FONT_BYTES);
    picture.has_font = true;
    take_palette(picture, data + font_start + FONT_BYTES);
    cell_stream cells{picture};
    // rows_left keeps its unlimited default, so only the record's cell bound limits the rows.
    read_cells(data, font_start, cells);
    return picture;
}
