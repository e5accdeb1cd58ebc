// The cells every reader fills, grown within the record's bounds.
#include "formats/picture_cells.h"

#include <string>

// Only the format, width, rows and cells are reset; the notice, font and palette keep their
// values.
void start_picture(text_picture& picture, picture_format format, int width)
{
    picture.format = format;
    picture.width = width;
    picture.rows = 0;
    picture.cells.clear();
}

size_t most_rows(const text_picture& picture)
{
    // Rounds down, and the width must be at least 1.
    return MAX_PICTURE_CELLS / static_cast<size_t>(picture.width);
}

bool add_rows(text_picture& picture, size_t rows)
{
    if (rows > most_rows(picture)) {
        // True however many rows it holds: a cell placed far down leaves
        // the rows between it and the last one written empty, not kept.
        picture.notice = "what lies past row " + std::to_string(most_rows(picture)) + " is dropped";
        return false;
    }
    // This only grows the picture. A smaller count leaves it unchanged and still returns true, and
    // new cells are zero bytes.
    if (rows > static_cast<size_t>(picture.rows)) {
        picture.rows = static_cast<int>(rows);
        picture.cells.resize(rows * picture.width * PICTURE_CELL_BYTES, 0);
    }
    return true;
}

bool append_cell(cell_stream& stream, uint8_t character, uint8_t attribute)
{
    text_picture& picture = stream.picture;
    // A cell at column 0 opens a new row, so the row allowance is spent and the picture grows by
    // exactly one row before the cell is written.
    if (stream.column == 0) {
        if (stream.rows_left == 0 || !add_rows(picture, static_cast<size_t>(picture.rows) + 1))
            return false;
        --stream.rows_left;
    }
    // The cell always goes into the last row, at the stream's column.
    uint8_t* cell = picture.cells.data() +
                    (static_cast<size_t>(picture.rows - 1) * picture.width + stream.column) *
                        PICTURE_CELL_BYTES;
    cell[0] = character;
    cell[1] = attribute;
    // Wrapping to 0 makes the next append open a new row.
    if (++stream.column == picture.width) stream.column = 0;
    return true;
}

void take_palette(text_picture& picture, const uint8_t* table, const uint8_t* order)
{
    for (int colour = 0; colour < PICTURE_COLOURS; ++colour) {
        // With `order`, colour i takes table entry order[i]; without it, entry i. Each level is
        // masked to the DAC's range.
        const uint8_t* levels = table + (order != nullptr ? order[colour] : colour) * DAC_CHANNELS;
        for (int channel = 0; channel < DAC_CHANNELS; ++channel)
            picture.palette.levels[colour][channel] = levels[channel] & DAC_LEVEL_MAX;
    }
    picture.has_palette = true;
}

void note_short_data(text_picture& picture, const char* what)
{
    // A later notice never replaces an earlier one, so the first problem found is the one shown.
    if (picture.notice.empty()) picture.notice = std::string("the file ends inside its ") + what;
}
