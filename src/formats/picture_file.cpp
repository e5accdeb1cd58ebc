// The chooser of readers and the picture part of a file.
#include "formats/picture_file.h"

#include <algorithm>
#include <cstring>

#include "formats/ansi.h"
#include "formats/picture_cells.h"
#include "formats/picture_readers.h"
#include "machine/text_mode.h"

namespace {

struct signature {
    const uint8_t* bytes;
    size_t size;
    picture_format format;
};
// These are tried in this order, and the first whose bytes all fit in the head and match wins.
const signature SIGNATURES[] = {
    {XBIN_SIGNATURE, sizeof XBIN_SIGNATURE, picture_format::xbin},
    {IDF_SIGNATURE, sizeof IDF_SIGNATURE, picture_format::idf},
    {TUNDRA_SIGNATURE, sizeof TUNDRA_SIGNATURE, picture_format::tundra},
};

struct extension {
    const char* text;  // upper case, with its dot
    picture_format format;
};
const extension EXTENSIONS[] = {
    {".BIN", picture_format::bin},     {".XB", picture_format::xbin},
    {".ADF", picture_format::adf},     {".IDF", picture_format::idf},
    {".PCB", picture_format::pcboard}, {".AVT", picture_format::avatar},
    {".TND", picture_format::tundra},
};

// The format a SAUCE record names, or ANSI when it names none.
picture_format sauce_format(const sauce_record& sauce)
{
    // ANSI doubles as "no format named", so the callers fall through to the next test.
    if (!sauce.found) return picture_format::ansi;
    if (sauce.data_type == SAUCE_DATA_TYPE_BINARY_TEXT) return picture_format::bin;
    if (sauce.data_type == SAUCE_DATA_TYPE_XBIN) return picture_format::xbin;
    // Character pictures of the ASCII, ANSI or ANSImation types reach the default, so a signature
    // or extension can still decide them.
    if (sauce.data_type != SAUCE_DATA_TYPE_CHARACTER) return picture_format::ansi;
    switch (sauce.file_type) {
    case SAUCE_CHARACTER_PCBOARD: return picture_format::pcboard;
    case SAUCE_CHARACTER_AVATAR: return picture_format::avatar;
    case SAUCE_CHARACTER_TUNDRA: return picture_format::tundra;
    default: return picture_format::ansi;
    }
}

picture_format signature_format(const uint8_t* head, size_t head_size)
{
    for (const signature& known : SIGNATURES)
        if (head_size >= known.size && std::memcmp(head, known.bytes, known.size) == 0)
            return known.format;
    return picture_format::ansi;
}

picture_format extension_format(const std::string& name)
{
    // A '/' after the last dot means the dot belongs to a directory, as in "art.d/PIC", so no
    // extension is taken.
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return picture_format::ansi;
    std::string ending = name.substr(dot);
    // The ending is upper-cased, so ".bin" and ".Bin" both match ".BIN".
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char letter) { return static_cast<char>(std::toupper(letter)); });
    for (const extension& known : EXTENSIONS)
        if (ending == known.text) return known.format;
    return picture_format::ansi;
}

// XBin, Artworx and iCE Draw carry fonts 8 dots wide, and their tools drew
// in the card's 8-dot modes; the other formats ask through SAUCE, if at all.
int letter_dots(picture_format format, const sauce_record& sauce)
{
    if (format == picture_format::xbin || format == picture_format::adf ||
        format == picture_format::idf)
        return CHARACTER_DOTS_NARROW;
    // sauce_dots is given the record even when none was found.
    return sauce_dots(sauce);
}

// The exact interpreter's page: its first 64000 bytes into 200 rows, kept
// down to the last row holding a byte that is not zero (at least one).
text_picture read_ansi_page(const uint8_t* data, size_t size)
{
    text_picture picture;
    start_picture(picture, picture_format::ansi, PAGE_COLUMNS);
    // The 200 rows are added before rendering so that render_ansi writes into zeroed cells of a
    // full page.
    add_rows(picture, PAGE_ROWS);
    // Capping at 64000 keeps the length within uint16_t, whose maximum is 65535.
    auto length = static_cast<uint16_t>(std::min<size_t>(size, MAX_PICTURE_BYTES));
    render_ansi(data, length, picture.cells.data());
    int rows = PAGE_ROWS;
    auto row_empty = [&](int row) {
        const uint8_t* first = picture_cell(picture, row, 0);
        return std::all_of(first, first + PAGE_ROW_BYTES, [](uint8_t byte) { return byte == 0; });
    };
    while (rows > 1 && row_empty(rows - 1)) --rows;
    picture.rows = rows;
    picture.cells.resize(static_cast<size_t>(rows) * PAGE_ROW_BYTES);
    return picture;
}

}  // namespace

picture_format choose_picture_format(const uint8_t* head, size_t head_size,
                                     const sauce_record& sauce, const std::string& name)
{
    // SAUCE takes precedence, then the signature, then the extension; each later step runs only
    // while the format is still ANSI.
    picture_format format = sauce_format(sauce);
    if (format == picture_format::ansi) format = signature_format(head, head_size);
    if (format == picture_format::ansi) format = extension_format(name);
    return format;
}

picture_file_part picture_file(const uint8_t* head, size_t head_size, const uint8_t* tail,
                               size_t tail_size, uint64_t file_size, const std::string& name)
{
    picture_file_part part;
    part.sauce = read_sauce(tail, tail_size, file_size);
    // The picture ends where the SAUCE block starts, or at the file's end when there is no SAUCE.
    part.picture_bytes = part.sauce.found ? part.sauce.block_start : file_size;
    part.format = choose_picture_format(head, head_size, part.sauce, name);
    return part;
}

int bin_width(const sauce_record& sauce, int columns_option)
{
    if (columns_option != NO_COLUMNS_OPTION) return columns_option;
    // SAUCE's file type counts pairs of columns, so a file type of 40 gives 80 columns; 0 falls
    // through to the default.
    if (sauce.found && sauce.data_type == SAUCE_DATA_TYPE_BINARY_TEXT && sauce.file_type != 0)
        return 2 * sauce.file_type;
    return DEFAULT_BIN_WIDTH;
}

text_picture read_picture(picture_format format, const uint8_t* data, size_t size,
                          const sauce_record& sauce, int columns_option)
{
    text_picture picture;
    switch (format) {
    case picture_format::ansi: picture = read_ansi_page(data, size); break;
    case picture_format::bin: picture = read_bin(data, size, bin_width(sauce, columns_option)); break;
    case picture_format::xbin: picture = read_xbin(data, size); break;
    case picture_format::adf: picture = read_adf(data, size); break;
    case picture_format::idf: picture = read_idf(data, size); break;
    case picture_format::pcboard: picture = read_pcboard(data, size); break;
    case picture_format::avatar: picture = read_avatar(data, size); break;
    case picture_format::tundra: picture = read_tundra(data, size); break;
    }
    // iCE colours are on if the reader set them or the SAUCE record asks for them; SAUCE never
    // turns them off.
    picture.ice_colours = picture.ice_colours || (sauce.found && sauce.ice_colours);
    // The letter width is set after the reader, so it replaces whatever the reader left there.
    picture.dots = letter_dots(format, sauce);
    return picture;
}
