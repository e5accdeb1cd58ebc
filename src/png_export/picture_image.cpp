#include "png_export/picture_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "formats/ansi.h"
#include "formats/author_code.h"
#include "formats/picture_file.h"
#include "formats/sauce.h"
#include "pixels/frame.h"
#include "pixels/png/png_image.h"

namespace {

constexpr int FIFTY_ROWS = 50;

// Reads up to `wanted` bytes, however the system splits the reads.
bool read_up_to(int handle, uint8_t* into, size_t wanted, size_t& got)
{
    got = 0;
    while (got < wanted) {
        ssize_t count = read(handle, into + got, wanted - got);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) break;
        got += static_cast<size_t>(count);
    }
    return true;
}

// The author code record, recognised as the viewer recognises it: its
// marker 63 bytes from the end of what was read.
const uint8_t* author_record(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < AUTHOR_RECORD_BYTES) return nullptr;
    const uint8_t* record = bytes.data() + bytes.size() - AUTHOR_RECORD_BYTES;
    return record[AUTHOR_RECORD_MARKER_OFFSET] == AUTHOR_RECORD_MARKER ? record : nullptr;
}

size_t buffer_bytes(int handle)
{
    constexpr size_t MOST = MAX_PICTURE_BYTES + 1;
    struct stat status {};
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) return MOST;
    return std::min(static_cast<size_t>(status.st_size) + 1, MOST);
}

// The SAUCE block at the end of the file: read from the bytes already in
// hand when they are the whole file, else from the file's last bytes.
sauce_record find_sauce(int handle, const std::vector<uint8_t>& head, size_t got)
{
    if (got <= static_cast<size_t>(MAX_PICTURE_BYTES)) return read_sauce(head.data(), got, got);
    struct stat status {};
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) return {};
    auto size = static_cast<uint64_t>(status.st_size);
    size_t tail_size = static_cast<size_t>(std::min<uint64_t>(size, SAUCE_BLOCK_MAX_BYTES));
    std::vector<uint8_t> tail(tail_size);
    ssize_t count = pread(handle, tail.data(), tail_size, static_cast<off_t>(size - tail_size));
    if (count != static_cast<ssize_t>(tail_size)) return {};
    return read_sauce(tail.data(), tail_size, size);
}

// A picture of the other formats is read whole: the bytes after the first
// ones, up to the picture part's end (the file's end when there is no
// SAUCE block), as far as MAX_FORMAT_FILE_BYTES.
bool read_rest(int handle, loaded_picture& picture, size_t got, const sauce_record& sauce)
{
    uint64_t end = sauce.found ? sauce.block_start : MAX_FORMAT_FILE_BYTES + 1;
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(end, MAX_FORMAT_FILE_BYTES + 1));
    picture.bytes.resize(std::max(wanted, got));
    size_t more = 0;
    bool read = wanted <= got || read_up_to(handle, picture.bytes.data() + got, wanted - got, more);
    picture.bytes.resize(std::min({wanted, got + more, MAX_FORMAT_FILE_BYTES}));
    picture.cut_short = got + more > MAX_FORMAT_FILE_BYTES;
    picture.picture_bytes = picture.bytes.size();
    return read;
}

// What of the bytes read is the picture: the author code and the SAUCE
// block are not, nor, past the viewer's limit, anything else.
void take_picture_part(loaded_picture& picture, size_t got, const sauce_record& sauce)
{
    uint64_t picture_end = sauce.found ? sauce.block_start : got;
    picture.cut_short = picture_end > static_cast<uint64_t>(MAX_PICTURE_BYTES);
    picture.bytes.resize(std::min(got, static_cast<size_t>(MAX_PICTURE_BYTES)));
    const uint8_t* record = author_record(picture.bytes);
    size_t before_record = picture.bytes.size() - (record != nullptr ? AUTHOR_RECORD_BYTES : 0);
    picture.picture_bytes = static_cast<size_t>(std::min<uint64_t>(before_record, picture_end));
    picture.fifty_rows = record != nullptr && record[AUTHOR_RECORD_START_MODE_OFFSET] != 0;
    picture.ice_colours = sauce.found && sauce.ice_colours;
}

int last_row_in_use(const std::vector<uint8_t>& cells)
{
    for (int row = PAGE_ROWS - 1; row > 0; --row) {
        auto begin = cells.begin() + row * PAGE_ROW_BYTES;
        if (std::any_of(begin, begin + PAGE_ROW_BYTES, [](uint8_t byte) { return byte != 0; }))
            return row;
    }
    return 0;
}

// The reader's record as the page the export draws: at least one row, so
// that an empty picture still makes an image.
picture_page read_other_format(const loaded_picture& loaded, int columns)
{
    text_picture picture = read_picture(loaded.format, loaded.bytes.data(), loaded.bytes.size(),
                                        loaded.sauce, columns);
    picture_page page;
    page.columns = picture.width;
    page.rows = std::max(picture.rows, 1);
    page.line_count = picture.rows;
    page.cells = std::move(picture.cells);
    page.cells.resize(static_cast<size_t>(page.rows) * page.columns * PICTURE_CELL_BYTES, 0);
    page.ice_colours = picture.ice_colours;
    page.has_palette = picture.has_palette;
    page.palette = picture.palette;
    page.has_font = picture.has_font;
    page.font = std::move(picture.font);
    page.dots = picture.dots;
    page.notice = std::move(picture.notice);
    return page;
}

}  // namespace

bool load_picture(const std::string& path, loaded_picture& picture, std::string& problem)
{
    int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        problem = std::strerror(errno);
        return false;
    }
    // One byte past the viewer's limit tells whether the file was cut. A
    // file that says how long it is gets no more room than that: fresh
    // pages are a short export's main cost.
    picture.bytes.resize(buffer_bytes(handle));
    size_t got = 0;
    bool read_all = read_up_to(handle, picture.bytes.data(), picture.bytes.size(), got);
    if (read_all) {
        picture.sauce = find_sauce(handle, picture.bytes, got);
        picture.format = choose_picture_format(picture.bytes.data(), got, picture.sauce, path);
        if (picture.format == picture_format::ansi)
            take_picture_part(picture, got, picture.sauce);
        else
            read_all = read_rest(handle, picture, got, picture.sauce);
    }
    int read_error = errno;
    close(handle);
    if (!read_all) problem = std::strerror(read_error);
    return read_all;
}

picture_page interpret_picture(const loaded_picture& picture, int columns)
{
    if (picture.format != picture_format::ansi) return read_other_format(picture, columns);
    picture_page page;
    page.line_count = render_ansi(picture.bytes.data(),
                                  static_cast<uint16_t>(picture.picture_bytes), page.cells.data());
    page.rows = last_row_in_use(page.cells) + 1;
    page.ice_colours = picture.ice_colours;
    return page;
}

int picture_font_height(const loaded_picture& picture, int rows_option)
{
    bool fifty = rows_option == 0 ? picture.fifty_rows : rows_option == FIFTY_ROWS;
    return fifty ? FONT_HEIGHT_50_ROWS : FONT_HEIGHT_25_ROWS;
}

bool picture_own_font(const picture_page& page, vga_font& font)
{
    if (!page.has_font) return false;
    font.height = page.font.height;
    font.glyphs = page.font.characters;
    for (int glyph = 0; glyph < page.font.characters; ++glyph)
        std::memcpy(font.rows[glyph], page.font.bitmap.data() + glyph * page.font.height,
                    static_cast<size_t>(page.font.height));
    return true;
}

bool picture_own_colours(const picture_page& page, png_colours& colours)
{
    if (!page.has_palette) return false;
    for (int colour = 0; colour < PICTURE_COLOURS; ++colour)
        for (int channel = 0; channel < DAC_CHANNELS; ++channel)
            colours.rgb[colour][channel] = dac_level_to_8_bits(page.palette.levels[colour][channel]);
    return true;
}

glyph_set characters_shown(const picture_page& page)
{
    glyph_set characters;
    for (int cell = 0; cell < page.rows * page.columns; ++cell)
        characters.set(page.cells[cell * 2]);
    return characters;
}

std::vector<std::string> picture_notes(const loaded_picture& picture, const picture_page& page)
{
    std::vector<std::string> notes;
    if (!page.notice.empty()) notes.push_back(page.notice);
    size_t most_bytes =
        picture.format == picture_format::ansi ? MAX_PICTURE_BYTES : MAX_FORMAT_FILE_BYTES;
    if (picture.cut_short)
        notes.push_back("only its first " + std::to_string(most_bytes) + " bytes are drawn");
    // The cursor went below the page: whatever it drew there is lost.
    if (picture.format == picture_format::ansi && page.line_count >= PAGE_ROWS)
        notes.push_back("only its first " + std::to_string(PAGE_ROWS) + " rows are drawn");
    return notes;
}

void paint_picture(const picture_page& page, const vga_font& font, int dots, size_t first,
                   size_t lines, uint8_t* pixels)
{
    frame_request request;
    size_t row_bytes = static_cast<size_t>(page.columns) * PICTURE_CELL_BYTES;
    request.cells = page.cells.data() + first / font.height * row_bytes;
    request.columns = page.columns;
    request.rows = static_cast<int>(lines / font.height);
    request.dots = dots;
    request.blink_enabled = !page.ice_colours;
    request.blink_visible = true;
    render_frame(request, font, pixels);
}

std::vector<uint8_t> draw_picture(const picture_page& page, const vga_font& font, int dots)
{
    size_t lines = static_cast<size_t>(page.rows) * font.height;
    std::vector<uint8_t> pixels(frame_width(dots, page.columns) * lines);
    paint_picture(page, font, dots, 0, lines, pixels.data());
    return pixels;
}

bool encode_picture(const picture_page& page, const vga_font& font, int dots,
                    std::vector<uint8_t>& png, std::string& problem)
{
    auto paint = [&](size_t first, size_t lines, uint8_t* pixels) {
        paint_picture(page, font, dots, first, lines, pixels);
    };
    png_colours own;
    const png_colours* colours = picture_own_colours(page, own) ? &own : nullptr;
    return encode_indexed_png(frame_width(dots, page.columns),
                              static_cast<size_t>(page.rows) * font.height,
                              static_cast<size_t>(font.height), paint, png, problem, {}, colours);
}
