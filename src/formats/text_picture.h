// A picture read from one of the scene's other formats (binary text, XBin,
// Artworx, iCE Draw, PCBoard, Avatar, TundraDraw): its cells row by row, as
// wide as the picture is and as long, and what the file carries besides
// (its own palette and font, iCE colours, the letter width).
//
// The readers are pure, as the ANSI interpreter is: bytes in, a picture
// out, never a byte read outside the input. A file that claims a format and
// is broken gives what of it is sound and a notice saying what is not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/colours.h"
#include "machine/text_mode.h"

enum class picture_format : uint8_t { ansi, bin, xbin, adf, idf, pcboard, avatar, tundra };

// The name --info prints: "ANSI", "BIN", "XBin", "ADF", "IDF", "PCBoard",
// "Avatar" or "TundraDraw".
const char* picture_format_name(picture_format format);

// A palette as the files store it and as the card's DAC takes it: sixteen
// colours of three 6-bit levels (0-63), red, green, blue.
constexpr int PICTURE_COLOURS = PC_COLOURS;
constexpr int DAC_CHANNELS = RGB_CHANNELS;
struct picture_palette {
    uint8_t levels[PICTURE_COLOURS][DAC_CHANNELS] = {};
};

// The card's own sixteen colours in DAC levels, the palette a picture
// without one of its own is shown in.
constexpr picture_palette vga_palette_levels()
{
    picture_palette palette;
    colour_rows(VGA_DAC_LEVELS.data(), palette.levels);
    return palette;
}
inline constexpr picture_palette STANDARD_PALETTE = vga_palette_levels();

// A font as the card's character generator takes it: `characters` glyphs
// (256, or 512 where attribute bit 3 picks the second half), each `height`
// bytes, one a scan line, bit 7 the leftmost dot.
constexpr int MIN_FONT_HEIGHT = 1;
constexpr int MAX_FONT_HEIGHT = MOST_CELL_HEIGHT;
constexpr int STANDARD_FONT_HEIGHT = CELL_HEIGHT_80X25;  // the VGA's own 8x16 font
constexpr int FONT_CHARACTERS = 256;
constexpr int WIDE_FONT_CHARACTERS = 512;
struct picture_font {
    int height = STANDARD_FONT_HEIGHT;
    int characters = FONT_CHARACTERS;
    std::vector<uint8_t> bitmap;  // characters * height bytes
};

// The bounds on what a file may make a reader hold: a header or a cursor
// may claim any size, the cells kept never pass these.
constexpr int MAX_PICTURE_WIDTH = 4096;
constexpr size_t MAX_PICTURE_CELLS = size_t{1} << 23;  // 16 MB of cells
constexpr int PICTURE_CELL_BYTES = CELL_BYTES;         // character, attribute

// The width most pictures have, and the one binary text has by custom
// when nothing says otherwise.
constexpr int STANDARD_PICTURE_WIDTH = SCREEN_COLUMNS;
constexpr int DEFAULT_BIN_WIDTH = 160;

struct text_picture {
    picture_format format = picture_format::ansi;
    int width = STANDARD_PICTURE_WIDTH;
    int rows = 0;
    std::vector<uint8_t> cells;  // rows * width cells, row by row: character, attribute

    bool has_palette = false;
    picture_palette palette;
    bool has_font = false;
    picture_font font;

    bool ice_colours = false;  // attribute bit 7 is a bright background, not blink
    int dots = 0;  // 8 or 9 dots a cell: 8 for XBin, ADF and IDF, else SAUCE's; 0: not said

    // TundraDraw's own colours, two a cell (foreground, background) as
    // 00RRGGBBh, beside cells whose attributes hold the nearest of the
    // sixteen; empty for every other format.
    std::vector<uint32_t> true_colours;

    std::string notice;  // what is wrong with the file, empty when it is sound
};

// The cell at (row, column), which must lie inside the picture.
inline const uint8_t* picture_cell(const text_picture& picture, int row, int column)
{
    return picture.cells.data() +
           (static_cast<size_t>(row) * picture.width + column) * PICTURE_CELL_BYTES;
}

// The nearest of the sixteen standard colours to a 00RRGGBBh colour.
uint8_t nearest_standard_colour(uint32_t rgb);
