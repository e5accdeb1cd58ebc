// XBin: a header, then what the flags say the file carries, then the cells.
#include <cstring>

#include "formats/picture_cells.h"
#include "formats/picture_readers.h"

namespace {

// The header fields after the signature compared at offset 0: width and height are little-endian
// 16-bit values, the font height and the flags one byte each, and nothing before HEADER_BYTES is
// read unless the size check in read_xbin has passed.
constexpr size_t WIDTH_OFFSET = 5;
constexpr size_t HEIGHT_OFFSET = 7;
constexpr size_t FONT_HEIGHT_OFFSET = 9;
constexpr size_t FLAGS_OFFSET = 10;
constexpr size_t HEADER_BYTES = 11;
// A palette holds one entry of DAC_CHANNELS bytes for each of PICTURE_COLOURS colours.
constexpr size_t PALETTE_BYTES = PICTURE_COLOURS * DAC_CHANNELS;

// Each bit stands alone: a file may carry a palette, a font, both or neither, and its cells raw or
// in runs.
constexpr uint8_t FLAG_PALETTE = 0x01;
constexpr uint8_t FLAG_FONT = 0x02;
constexpr uint8_t FLAG_COMPRESSED = 0x04;
constexpr uint8_t FLAG_NON_BLINK = 0x08;
constexpr uint8_t FLAG_512_CHARACTERS = 0x10;

// A compressed run: the top two bits say what repeats, the low six its
// length less one.
constexpr uint8_t RUN_KIND_BITS = 0xC0;
constexpr uint8_t RUN_LENGTH_BITS = 0x3F;
constexpr uint8_t RUN_PLAIN = 0x00;      // each cell whole
constexpr uint8_t RUN_CHARACTER = 0x40;  // one character, an attribute a cell
// Both kind bits set (0xC0) gives one character and one attribute, so a single cell is repeated.
constexpr uint8_t RUN_ATTRIBUTE = 0x80;  // one attribute, a character a cell

// A cursor over the input. Every reader checks left() before it moves `at`, so `at` never passes
// `size` and left() cannot wrap.
struct reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    size_t left() const { return size - at; }
};

// On short data this sets a notice and returns false, and read_xbin then returns the picture
// without reading further.
bool read_palette(reader& in, text_picture& picture)
{
    if (in.left() < PALETTE_BYTES) {
        note_short_data(picture, "palette");
        return false;
    }
    take_palette(picture, in.data + in.at);
    in.at += PALETTE_BYTES;
    return true;
}

// Needs characters times picture.font.height bytes, so the caller must set the height first; 256
// characters of 16 lines would need 4096 bytes.
bool read_font(reader& in, text_picture& picture, int characters)
{
    size_t bytes = static_cast<size_t>(characters) * picture.font.height;
    if (in.left() < bytes) {
        note_short_data(picture, "font");
        return false;
    }
    picture.font.characters = characters;
    picture.font.bitmap.assign(in.data + in.at, in.data + in.at + bytes);
    picture.has_font = true;
    in.at += bytes;
    return true;
}

// Cells are character then attribute byte; a final odd byte is left unread, and reading stops when
// append_cell refuses a cell.
void read_plain_cells(reader& in, cell_stream& cells)
{
    while (in.left() >= PICTURE_CELL_BYTES) {
        if (!append_cell(cells, in.data[in.at], in.data[in.at + 1])) return;
        in.at += PICTURE_CELL_BYTES;
    }
}

// One run; false when the data ends inside it (said in a notice) or the
// picture can take no more cells.
bool read_run(reader& in, cell_stream& cells)
{
    // Needs at least one byte left, which read_compressed_cells ensures, so left() - 1 cannot
    // wrap. The low bits give 1 to 64 cells. For byte 0x45, a character run of 6 cells: fixed is 1
    // and each is 1, so 7 bytes must follow the run byte.
    uint8_t kind = in.data[in.at] & RUN_KIND_BITS;
    int length = (in.data[in.at] & RUN_LENGTH_BITS) + 1;
    bool one_character = (kind & RUN_CHARACTER) != 0;
    bool one_attribute = (kind & RUN_ATTRIBUTE) != 0;
    size_t fixed = (one_character ? 1 : 0) + (one_attribute ? 1 : 0);
    size_t each = PICTURE_CELL_BYTES - fixed;
    if (in.left() - 1 < fixed + each * length) {
        note_short_data(cells.picture, "last run");
        return false;
    }
    const uint8_t* run = in.data + in.at + 1;
    // `at` moves past the whole run before any cell is appended.
    in.at += 1 + fixed + each * length;
    uint8_t character = run[0];
    // With a fixed character the attribute follows it; with only the attribute fixed it comes
    // first. With both fixed, the character is run[0] and the attribute run[1].
    uint8_t attribute = run[one_character ? 1 : 0];
    const uint8_t* next = run + fixed;
    for (int cell = 0; cell < length; ++cell, next += each) {
        if (!one_character) character = next[0];
        // A plain cell holds character then attribute, so its attribute is at next[1]; in a
        // character run each cell is a lone attribute byte at next[0].
        if (!one_attribute) attribute = next[kind == RUN_PLAIN ? 1 : 0];
        if (!append_cell(cells, character, attribute)) return false;
    }
    return true;
}

// Runs are read until the data ends or read_run returns false, either on a cut run or on a full
// picture.
void read_compressed_cells(reader& in, cell_stream& cells)
{
    while (in.left() > 0 && read_run(in, cells)) {
    }
}

}  // namespace

// Any failure leaves a notice and returns what was read so far.
text_picture read_xbin(const uint8_t* data, size_t size)
{
    text_picture picture;
    // The standard width holds only until the header's width has been checked.
    start_picture(picture, picture_format::xbin, STANDARD_PICTURE_WIDTH);
    // The size check comes first, so memcmp never runs on data shorter than the header.
    if (size < HEADER_BYTES || std::memcmp(data, XBIN_SIGNATURE, sizeof XBIN_SIGNATURE) != 0) {
        picture.notice = "its XBin header is cut short";
        return picture;
    }
    int width = little_endian_16(data + WIDTH_OFFSET);
    int height = little_endian_16(data + HEIGHT_OFFSET);
    int font_height = data[FONT_HEIGHT_OFFSET];
    uint8_t flags = data[FLAGS_OFFSET];
    if (width == 0 || width > MAX_PICTURE_WIDTH) {
        picture.notice = "its width of " + std::to_string(width) + " columns cannot be shown";
        return picture;
    }
    picture.width = width;
    picture.ice_colours = (flags & FLAG_NON_BLINK) != 0;
    reader in{data, size, HEADER_BYTES};
    // Palette, then font, then cells: the order in which they follow the header.
    if ((flags & FLAG_PALETTE) != 0 && !read_palette(in, picture)) return picture;
    if ((flags & FLAG_FONT) != 0) {
        // The font height is checked only when a font is present.
        if (font_height < MIN_FONT_HEIGHT || font_height > MAX_FONT_HEIGHT) {
            picture.notice = "its font height of " + std::to_string(font_height) +
                             " lines is not 1 to 32";
            return picture;
        }
        picture.font.height = font_height;
        int characters = (flags & FLAG_512_CHARACTERS) != 0 ? WIDE_FONT_CHARACTERS
                                                            : FONT_CHARACTERS;
        if (!read_font(in, picture, characters)) return picture;
    }
    cell_stream cells{picture, static_cast<size_t>(height)};
    if ((flags & FLAG_COMPRESSED) != 0)
        read_compressed_cells(in, cells);
    else
        read_plain_cells(in, cells);
    // An earlier notice, such as a cut run, is kept rather than replaced. If the header claims 25
    // rows and the data gives 20, this says it holds 20 of the 25 rows.
    if (picture.rows < height && picture.notice.empty())
        picture.notice = "it holds " + std::to_string(picture.rows) + " of the " +
                         std::to_string(height) + " rows its header claims";
    return picture;
}
