// What every reader of the scene's formats promises, whatever the bytes:
// its cells fill whole rows of its width within the record's bounds, a
// palette holds DAC levels, a font is as long as its glyphs say. Each
// target reads from an exact-size copy, so that a read outside it shows.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/text_picture.h"

inline void check(bool condition)
{
    if (!condition) std::abort();
}

inline void check_picture(const text_picture& picture)
{
    check(picture.width >= 1 && picture.width <= MAX_PICTURE_WIDTH);
    check(picture.rows >= 0);
    check(picture.cells.size() ==
          static_cast<size_t>(picture.rows) * picture.width * PICTURE_CELL_BYTES);
    check(picture.cells.size() <= MAX_PICTURE_CELLS * PICTURE_CELL_BYTES);
    for (const auto& colour : picture.palette.levels)
        for (uint8_t level : colour) check(level <= DAC_LEVEL_MAX);
    if (picture.has_font) {
        check(picture.font.height >= MIN_FONT_HEIGHT && picture.font.height <= MAX_FONT_HEIGHT);
        check(picture.font.characters == FONT_CHARACTERS ||
              picture.font.characters == WIDE_FONT_CHARACTERS);
        check(picture.font.bitmap.size() ==
              static_cast<size_t>(picture.font.characters) * picture.font.height);
    }
    check(picture.true_colours.empty() || picture.true_colours.size() == picture.cells.size());
}

// Runs a reader over an exact-size copy of the input and checks the result.
template <typename Reader>
void fuzz_reader(const uint8_t* input, size_t size, Reader read)
{
    std::vector<uint8_t> exact(input, input + size);
    check_picture(read(exact.data(), exact.size()));
}
