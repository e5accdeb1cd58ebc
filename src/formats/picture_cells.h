// What the readers share to fill a picture record: its cells grown row by
// row within the record's bounds, and the notices of a broken file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "formats/text_picture.h"

// An empty picture of the format and width (1 to MAX_PICTURE_WIDTH).
void start_picture(text_picture& picture, picture_format format, int width);

// The most rows a picture of its width may hold.
size_t most_rows(const text_picture& picture);

// Grows the picture to `rows` rows of blank cells (character 0, attribute
// 0); false, with a notice, when that would pass MAX_PICTURE_CELLS.
bool add_rows(text_picture& picture, size_t rows);

// Cells as the binary formats store them: one after the other, a row full
// before the next begins.
struct cell_stream {
    text_picture& picture;
    size_t rows_left = std::numeric_limits<size_t>::max();  // what the header allows
    int column = 0;
};

// Stores the next cell; false when the picture can take no more (the rows
// the header allows are full, or the record's bound is reached).
bool append_cell(cell_stream& stream, uint8_t character, uint8_t attribute);

// The picture's own palette from a table of colours of three DAC levels
// each: the first sixteen, or those that `order` names.
void take_palette(text_picture& picture, const uint8_t* table, const uint8_t* order = nullptr);

// A 16-bit number as the files store it, low byte first.
inline uint16_t little_endian_16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// The notice for data that stops inside the part named ("font", ...); the
// first notice of a picture is the one kept.
void note_short_data(text_picture& picture, const char* what);
