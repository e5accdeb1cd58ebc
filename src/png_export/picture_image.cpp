#include "png_export/picture_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "formats/ansi.h"
#include "formats/ansi_stream.h"
#include "formats/reading_notice.h"
#include "formats/author_code.h"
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

// The most bytes a reading takes of a file.
size_t reading_limit(bool modern) { return modern ? MODERN_MAX_FILE_BYTES : MAX_PICTURE_BYTES; }

size_t buffer_bytes(int handle, bool modern)
{
    const size_t MOST = reading_limit(modern) + 1;
    struct stat status {};
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) return MOST;
    return std::min(static_cast<size_t>(status.st_size) + 1, MOST);
}

// The SAUCE block at the end of the file: read from the bytes already in
// hand when they are the whole file, else from the file's last bytes.
sauce_record find_sauce(int handle, const std::vector<uint8_t>& head, size_t got, size_t limit)
{
    if (got <= limit) return read_sauce(head.data(), got, got);
    struct stat status {};
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) return {};
    auto size = static_cast<uint64_t>(status.st_size);
    size_t tail_size = static_cast<size_t>(std::min<uint64_t>(size, SAUCE_BLOCK_MAX_BYTES));
    std::vector<uint8_t> tail(tail_size);
    ssize_t count = pread(handle, tail.data(), tail_size, static_cast<off_t>(size - tail_size));
    if (count != static_cast<ssize_t>(tail_size)) return {};
    return read_sauce(tail.data(), tail_size, size);
}

// What of the bytes read is the picture: the author code and the SAUCE
// block are not, nor, past the viewer's limit, anything else.
void take_picture_part(loaded_picture& picture, size_t got, const sauce_record& sauce)
{
    uint64_t picture_end = sauce.found ? sauce.block_start : got;
    const size_t limit = reading_limit(picture.modern);
    picture.picture_end = picture_end;
    picture.cut_short = picture_end > static_cast<uint64_t>(limit);
    picture.bytes.resize(std::min(got, limit));
    const uint8_t* record = author_record(picture.bytes);
    size_t before_record = picture.bytes.size() - (record != nullptr ? AUTHOR_RECORD_BYTES : 0);
    picture.picture_bytes = static_cast<size_t>(std::min<uint64_t>(before_record, picture_end));
    picture.fifty_rows = record != nullptr && record[AUTHOR_RECORD_START_MODE_OFFSET] != 0;
    picture.ice_colours = sauce.found && sauce.ice_colours;
}

int last_row_in_use(const std::vector<uint8_t>& cells)
{
    for (int row = static_cast<int>(cells.size() / PAGE_ROW_BYTES) - 1; row > 0; --row) {
        auto begin = cells.begin() + row * PAGE_ROW_BYTES;
        if (std::any_of(begin, begin + PAGE_ROW_BYTES, [](uint8_t byte) { return byte != 0; }))
            return row;
    }
    return 0;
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
    picture.bytes.resize(buffer_bytes(handle, picture.modern));
    size_t got = 0;
    bool read_all = read_up_to(handle, picture.bytes.data(), picture.bytes.size(), got);
    int read_error = errno;
    sauce_record sauce = read_all ? find_sauce(handle, picture.bytes, got,
                                               reading_limit(picture.modern))
                                  : sauce_record{};
    close(handle);
    if (!read_all) {
        problem = std::strerror(read_error);
        return false;
    }
    take_picture_part(picture, got, sauce);
    return true;
}

picture_page interpret_picture(const loaded_picture& picture)
{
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
        page.rows_kept = std::min<int32_t>(ansi_line_count(state) + 1, MODERN_MAX_ROWS);
        page.rows_kept = std::max(page.rows_kept, 1);
        page.cells.assign(static_cast<size_t>(page.rows_kept) * PAGE_ROW_BYTES, 0);
        ansi_start(state, ansi_reading::modern, page.cells.data(), page.rows_kept);
        ansi_feed(state, picture.bytes.data(), picture.picture_bytes);
        page.line_count = ansi_line_count(state);
        page.ice_colours = page.ice_colours || state.bright_backgrounds;
    } else {
        page.line_count = render_ansi(picture.bytes.data(),
                                      static_cast<uint16_t>(picture.picture_bytes), page.cells.data());
    }
    page.rows = last_row_in_use(page.cells) + 1;
    return page;
}

int picture_font_height(const loaded_picture& picture, int rows_option)
{
    bool fifty = rows_option == 0 ? picture.fifty_rows : rows_option == FIFTY_ROWS;
    return fifty ? FONT_HEIGHT_50_ROWS : FONT_HEIGHT_25_ROWS;
}

glyph_set characters_shown(const picture_page& page)
{
    glyph_set characters;
    for (int cell = 0; cell < page.rows * PAGE_COLUMNS; ++cell)
        characters.set(page.cells[cell * 2]);
    return characters;
}

std::vector<std::string> picture_notes(const loaded_picture& picture, const picture_page& page)
{
    reading_losses losses;
    losses.modern = picture.modern;
    losses.picture_bytes = picture.picture_end;
    losses.bytes_read = picture.cut_short ? reading_limit(picture.modern) : picture.picture_end;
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
    request.cells = page.cells.data() + first / font.height * PAGE_ROW_BYTES;
    request.rows = static_cast<int>(lines / font.height);
    request.dots = dots;
    request.blink_enabled = !page.ice_colours;
    request.blink_visible = true;
    render_frame(request, font, pixels);
}

std::vector<uint8_t> draw_picture(const picture_page& page, const vga_font& font, int dots)
{
    size_t lines = static_cast<size_t>(page.rows) * font.height;
    std::vector<uint8_t> pixels(frame_width(dots) * lines);
    paint_picture(page, font, dots, 0, lines, pixels.data());
    return pixels;
}

bool encode_picture(const picture_page& page, const vga_font& font, int dots,
                    std::vector<uint8_t>& png, std::string& problem)
{
    auto paint = [&](size_t first, size_t lines, uint8_t* pixels) {
        paint_picture(page, font, dots, first, lines, pixels);
    };
    return encode_indexed_png(frame_width(dots), static_cast<size_t>(page.rows) * font.height,
                              static_cast<size_t>(font.height), paint, png, problem);
}
