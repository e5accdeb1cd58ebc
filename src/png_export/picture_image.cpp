#include "png_export/picture_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "formats/ansi.h"
#include "formats/ansi_stream.h"
#include "formats/picture_file.h"
#include "formats/picture_part.h"
#include "formats/reading_notice.h"
#include "formats/sauce.h"
#include "machine/text_mode.h"
#include "packs/pack_reader.h"
#include "pixels/frame.h"
#include "pixels/png/png_image.h"

namespace {

constexpr char NOT_A_PLAIN_FILE[] = "not a plain file";

// Reads up to `wanted` bytes from `offset` on, however the system splits
// the reads.
bool read_up_to(int handle, uint8_t* into, size_t wanted, off_t offset, size_t& got)
{
    got = 0;
    while (got < wanted) {
        ssize_t count = pread(handle, into + got, wanted - got, offset + static_cast<off_t>(got));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) break;
        got += static_cast<size_t>(count);
    }
    return true;
}

// The most bytes a reading takes of a file.
size_t reading_limit(bool modern) { return modern ? MODERN_MAX_FILE_BYTES : MAX_PICTURE_BYTES; }

// The modern reading takes the whole picture part, up to its limit, with the
// author code at its real end.
void take_whole_part(const picture_part& part, loaded_picture& picture)
{
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(picture.bytes.size(), part.end));
    author_code_fields code;
    const bool coded = find_author_code(picture.bytes.data(), kept, code);
    picture.cut_short = part.end > kept;
    picture.picture_bytes = kept - (coded ? AUTHOR_RECORD_BYTES : 0);
    picture.fifty_rows = coded && code.start_mode != 0;
}

// What of the kept bytes is the picture, given the file's last bytes (for
// the SAUCE block) and its size.
void take_picture_part(loaded_picture& picture, const std::vector<uint8_t>& last, uint64_t size)
{
    picture_part part = find_picture_part(picture.bytes.data(), picture.bytes.size(), last.data(),
                                          last.size(), size);
    picture.sauce = part.sauce;
    picture.cut_short = part.cut_short;
    picture.picture_bytes = picture_part_size(part);
    picture.fifty_rows = part.has_author_code && part.author_code.start_mode != 0;
    picture.picture_end = part.end;
    picture.ice_colours = part.sauce.found && part.sauce.ice_colours;
    if (picture.modern) take_whole_part(part, picture);
}

// The file's first bytes, as many as the reading keeps, and its last ones
// for the SAUCE block (the first ones again when they are the whole file).
bool read_picture_part(int handle, uint64_t size, loaded_picture& picture)
{
    picture.bytes.resize(static_cast<size_t>(std::min<uint64_t>(size, reading_limit(picture.modern))));
    size_t got = 0;
    if (!read_up_to(handle, picture.bytes.data(), picture.bytes.size(), 0, got)) return false;
    picture.bytes.resize(got);
    std::vector<uint8_t> tail;
    const std::vector<uint8_t>* last = &picture.bytes;
    if (size > got) {
        tail.resize(static_cast<size_t>(std::min<uint64_t>(size, SAUCE_BLOCK_MAX_BYTES)));
        size_t tail_got = 0;
        if (!read_up_to(handle, tail.data(), tail.size(), static_cast<off_t>(size - tail.size()),
                        tail_got))
            return false;
        tail.resize(tail_got == tail.size() ? tail_got : 0);  // a file cut meanwhile has none
        last = &tail;
    }
    take_picture_part(picture, *last, size > got ? size : got);
    return true;
}

// The format of the picture named `name`: its reader, not the ANSI reading,
// then decides what of the bytes is the picture. False for ANSI.
bool take_other_format(loaded_picture& picture, const std::string& name)
{
    picture.format =
        choose_picture_format(picture.bytes.data(), picture.bytes.size(), picture.sauce, name);
    if (picture.format == picture_format::ansi) return false;
    picture.fifty_rows = false;  // an author code belongs to ANSI pictures only
    return true;
}

// The bytes of another format's picture part that were read: all of it,
// unless the file goes on past the limit or a pack reader kept less.
void keep_other_format_bytes(loaded_picture& picture, size_t got)
{
    picture.bytes.resize(got);
    picture.picture_bytes = got;
    picture.cut_short = picture.picture_end > got;
}

// A picture of the other formats is read whole: up to its SAUCE block (or
// the file's end), as far as MAX_FORMAT_FILE_BYTES.
bool read_other_formats_whole(int handle, const std::string& path, loaded_picture& picture)
{
    if (!take_other_format(picture, path)) return true;
    picture.bytes.resize(static_cast<size_t>(std::min<uint64_t>(picture.picture_end, MAX_FORMAT_FILE_BYTES)));
    size_t got = 0;
    if (!read_up_to(handle, picture.bytes.data(), picture.bytes.size(), 0, got)) return false;
    keep_other_format_bytes(picture, got);
    return true;
}

int last_row_in_use(const std::vector<uint8_t>& cells, int columns)
{
    const int row_bytes = columns * PICTURE_CELL_BYTES;
    for (int row = static_cast<int>(cells.size() / row_bytes) - 1; row > 0; --row) {
        auto begin = cells.begin() + row * row_bytes;
        if (std::any_of(begin, begin + row_bytes, [](uint8_t byte) { return byte != 0; }))
            return row;
    }
    return 0;
}

// A picture whose SAUCE record says it is narrower than the screen is drawn
// at its own width: the page's rows cut to it.
void keep_sauce_columns(const sauce_record& sauce, picture_page& page)
{
    const int columns = sauce_character_columns(sauce);
    if (columns <= 0 || columns >= PAGE_COLUMNS) return;
    const size_t row_bytes = static_cast<size_t>(columns) * PICTURE_CELL_BYTES;
    const size_t rows = page.cells.size() / PAGE_ROW_BYTES;
    for (size_t row = 1; row < rows; ++row)
        std::memmove(&page.cells[row * row_bytes], &page.cells[row * PAGE_ROW_BYTES], row_bytes);
    page.cells.resize(rows * row_bytes);
    page.columns = columns;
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
    page.rows_kept = page.rows;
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
    // Opened without waiting, so that a FIFO with no writer is passed over
    // rather than waited on; only plain files are read, as by the viewer.
    int handle = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat status {};
    problem.clear();
    if (fstat(handle, &status) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(status.st_mode))
        problem = NOT_A_PLAIN_FILE;
    else if (!read_picture_part(handle, static_cast<uint64_t>(status.st_size), picture) ||
             !read_other_formats_whole(handle, path, picture))
        problem = std::strerror(errno);
    close(handle);
    return problem.empty();
}

bool load_pack_picture(const std::string& pack, const std::string& entry, loaded_picture& picture,
                       std::string& problem)
{
    pack_entry_bytes bytes;
    if (!read_pack_entry({pack, nullptr, 0}, entry, bytes, problem)) return false;
    size_t kept = std::min(bytes.head.size(), static_cast<size_t>(MAX_PICTURE_BYTES));
    picture.bytes.assign(bytes.head.begin(), bytes.head.begin() + static_cast<std::ptrdiff_t>(kept));
    // An entry too large to read to its end has no last bytes: no SAUCE block.
    std::vector<uint8_t> last =
        bytes.size > kept
            ? entry_last_bytes(bytes, static_cast<size_t>(std::min<uint64_t>(bytes.size, SAUCE_BLOCK_MAX_BYTES)))
            : picture.bytes;
    take_picture_part(picture, last, std::max<uint64_t>(bytes.size, kept));
    // Another format's picture part, as far as the pack reader kept it.
    if (take_other_format(picture, entry)) {
        const auto whole = static_cast<size_t>(std::min<uint64_t>(bytes.head.size(), picture.picture_end));
        picture.bytes.assign(bytes.head.begin(), bytes.head.begin() + static_cast<std::ptrdiff_t>(whole));
        keep_other_format_bytes(picture, whole);
    }
    return true;
}

picture_page interpret_picture(const loaded_picture& picture, int columns)
{
    if (picture.format != picture_format::ansi) return read_other_format(picture, columns);
    picture_page page;
    // The modern reading counts first, and tells the exact one what it
    // cannot take.
    ansi_state state;
    ansi_start(state, ansi_reading::modern, nullptr, 0);
    ansi_feed(state, picture.bytes.data(), picture.picture_bytes);
    page.later_art = state.later_art;
    page.ice_colours = picture.ice_colours;
    if (picture.modern) {
        // The cursor's last row may hold cells too.
        page.rows_kept = std::max(std::min(ansi_line_count(state) + 1, MODERN_MAX_ROWS), 1);
        page.cells.assign(static_cast<size_t>(page.rows_kept) * PAGE_ROW_BYTES, 0);
        ansi_start(state, ansi_reading::modern, page.cells.data(), page.rows_kept);
        ansi_feed(state, picture.bytes.data(), picture.picture_bytes);
        page.line_count = ansi_line_count(state);
        page.ice_colours = page.ice_colours || state.bright_backgrounds;
    } else {
        page.line_count = render_ansi(picture.bytes.data(),
                                      static_cast<uint16_t>(picture.picture_bytes), page.cells.data());
    }
    keep_sauce_columns(picture.sauce, page);
    page.rows = last_row_in_use(page.cells, page.columns) + 1;
    return page;
}

int picture_font_height(const loaded_picture& picture, int rows_option)
{
    sauce_font_choice font = sauce_font(picture.sauce);
    bool fifty = rows_option != 0     ? rows_option == ROWS_80X50
                 : picture.fifty_rows ? true
                                      : font.fifty_rows;
    if (fifty) return FONT_HEIGHT_50_ROWS;
    return font.height == FONT_HEIGHT_EGA ? FONT_HEIGHT_EGA : FONT_HEIGHT_25_ROWS;
}

int picture_dots(const loaded_picture& picture, const picture_page& page, int dots_option)
{
    if (dots_option != 0) return dots_option;
    if (page.dots != 0) return page.dots;
    int asked = sauce_dots(picture.sauce);
    return asked != 0 ? asked : WIDE_CELL_DOTS;
}

bool picture_stretched(const loaded_picture& picture)
{
    return picture.sauce.found && picture.sauce.aspect_ratio == sauce_aspect_ratio::stretch;
}

size_t stretched_lines(size_t lines)
{
    return (lines * CRT_LINES + TEXT_MODE_LINES - 1) / TEXT_MODE_LINES;
}

bool picture_own_font(const picture_page& page, vga_font& font)
{
    if (!page.has_font) return false;
    font_from_glyphs(page.font.bitmap.data(), page.font.characters, page.font.height,
                     static_cast<size_t>(page.font.height), font);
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

namespace {

// The other formats: what the reader found broken, and the bytes it was
// not given.
std::vector<std::string> other_format_notes(const loaded_picture& picture, const picture_page& page)
{
    std::vector<std::string> notes;
    if (!page.notice.empty()) notes.push_back(page.notice);
    if (picture.cut_short)
        notes.push_back("only its first " + std::to_string(picture.bytes.size()) +
                        " bytes are drawn");
    return notes;
}

}  // namespace

std::vector<std::string> picture_notes(const loaded_picture& picture, const picture_page& page)
{
    if (picture.format != picture_format::ansi) return other_format_notes(picture, page);
    reading_losses losses;
    losses.modern = picture.modern;
    losses.picture_bytes = picture.picture_end;
    losses.bytes_read = picture.cut_short ? picture.bytes.size() : picture.picture_end;
    losses.line_count = page.line_count;
    losses.rows_kept = page.rows_kept;
    losses.later_art = page.later_art;
    std::string notice = reading_notice(losses);
    if (notice.empty()) return {};
    return {notice};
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
    paint_frame(request, font, pixels);
}

std::vector<uint8_t> paint_whole_picture(const picture_page& page, const vga_font& font, int dots)
{
    size_t lines = static_cast<size_t>(page.rows) * font.height;
    std::vector<uint8_t> pixels(frame_width(dots, page.columns) * lines);
    paint_picture(page, font, dots, 0, lines, pixels.data());
    return pixels;
}

bool encode_picture(const picture_page& page, const vga_font& font, int dots, bool stretch,
                    std::vector<uint8_t>& png, std::string& problem)
{
    size_t width = frame_width(dots, page.columns);
    size_t lines = static_cast<size_t>(page.rows) * font.height;
    auto paint = [&](size_t first, size_t count, uint8_t* pixels) {
        paint_picture(page, font, dots, first, count, pixels);
    };
    png_colours own;
    const png_colours* colours = picture_own_colours(page, own) ? &own : nullptr;
    if (!stretch)
        return encode_indexed_png(width, lines, static_cast<size_t>(font.height), paint, png,
                                  problem, {}, colours);
    // Bands of five text rows become bands of six rows' height: each output
    // line shows the text-mode line 5/6 of its way down.
    size_t source_band = TEXT_MODE_LINES * font.height;
    std::vector<uint8_t> source(width * source_band);
    auto paint_stretched = [&](size_t first, size_t count, uint8_t* pixels) {
        size_t source_first = first / CRT_LINES * TEXT_MODE_LINES;
        paint(source_first, std::min(source_band, lines - source_first), source.data());
        for (size_t line = 0; line < count; ++line) {
            size_t from = (first + line) * TEXT_MODE_LINES / CRT_LINES - source_first;
            std::memcpy(pixels + line * width, source.data() + from * width, width);
        }
    };
    return encode_indexed_png(width, stretched_lines(lines), CRT_LINES * font.height,
                              paint_stretched, png, problem, {}, colours);
}
