// The other formats in the viewer: the whole picture part in memory, the
// reader over it, and its rows copied into the page (as long as the page's
// rows), or into extended memory when there are more rows than the page
// holds.
#include "program/viewer/other_formats.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/dos.h"
#include "console/vga.h"
#include "console/video_bios.h"
#include "formats/picture.h"
#include "formats/picture_file.h"
#include "program/viewer/picture_reading.h"
#include "program/viewer/tall_picture.h"
#include "program/viewer/viewer_state.h"

namespace {

// DOS reads at most 64 KiB less a little at a time.
constexpr uint16_t READ_PIECE_BYTES = 60000;

// Reads up to `bytes` of the file from its start; the count read.
uint32_t read_from_start(const char* path, uint8_t* into, uint32_t bytes, bool& read_failed)
{
    int handle = dos_open_read(path);
    if (handle == DOS_INVALID_HANDLE) return 0;
    uint32_t got = 0;
    while (got < bytes) {
        auto piece = static_cast<uint16_t>(std::min<uint32_t>(bytes - got, READ_PIECE_BYTES));
        dos_read_result read = dos_read(handle, into + got, piece);
        if (read.failed) read_failed = true;
        got += read.count;
        if (read.count < piece) break;
    }
    dos_close(handle);
    return got;
}

// Rows [first, first + count) of the picture as the page holds them: the
// columns the page's rows have room for, the rest of a narrower row black.
void copy_rows(const page_layout& page, const text_picture& picture, int32_t first, int32_t count,
               uint8_t* to)
{
    const int columns = std::min<int>(picture.width, page.columns);
    const auto shown_bytes = static_cast<size_t>(columns) * PAGE_CELL_BYTES;
    const auto row_bytes = static_cast<size_t>(page.row_cells) * PAGE_CELL_BYTES;
    for (int32_t row = 0; row < count; ++row) {
        uint8_t* page_row = to + static_cast<size_t>(row) * row_bytes;
        std::memcpy(page_row, picture_cell(picture, first + row, 0), shown_bytes);
        std::memset(page_row + shown_bytes, 0, row_bytes - shown_bytes);
    }
}

// A picture taller than the page goes into extended memory a page of rows
// at a time, through a window of conventional memory, as the modern reading
// puts a tall ANSI picture there; the page then shows its first rows. False
// when there is no room for it.
bool draw_tall(picture_view& view, const text_picture& picture, int32_t rows)
{
    const auto window_bytes = static_cast<uint32_t>(page_bytes(view.page));
    uint8_t* window = far_reserve(window_bytes);
    if (window == nullptr) return false;
    far_fill(window, 0, window_bytes);
    const bool opened = open_tall_picture(view, rows, window);
    for (int32_t first = 0; opened && first < rows; first += view.page.rows) {
        const int32_t count = std::min(view.page.rows, rows - first);
        copy_rows(view.page, picture, first, count, window);
        move_rows_in(view, first, count, window);
    }
    far_release(window);
    if (opened) show_rows_from(view, 0);
    return opened;
}

}  // namespace

text_picture read_other_format(const picture_view& view, const char* path, picture_format format,
                               uint32_t picture_bytes, uint16_t bytes_read,
                               const sauce_record& sauce, bool& read_failed)
{
    if (picture_bytes <= bytes_read || is_standard_input(path))
        return read_picture(format, file_buffer, std::min<uint32_t>(picture_bytes, bytes_read),
                            sauce, view.columns);
    uint32_t room = std::min(picture_bytes, far_free_bytes());
    uint8_t* block = far_reserve(room);
    uint32_t got = block != nullptr ? read_from_start(path, block, room, read_failed) : 0;
    text_picture picture = read_picture(format, block != nullptr ? block : file_buffer,
                                        block != nullptr ? got : bytes_read, sauce, view.columns);
    far_release(block);
    if (std::max<uint32_t>(got, bytes_read) < picture_bytes && picture.notice.empty())
        picture.notice = "only its first " + std::to_string(std::max<uint32_t>(got, bytes_read)) +
                         " bytes are shown";
    return picture;
}

void load_picture_palette(const picture_palette& palette)
{
    uint8_t entries[PALETTE_REGISTERS];
    for (int colour = 0; colour < PALETTE_REGISTERS; ++colour)
        entries[colour] = static_cast<uint8_t>(colour);
    set_palette_registers(entries);
    set_dac_colours(0, PICTURE_COLOURS, &palette.levels[0][0]);
}

bool font_wants_fifty_rows(const picture_font& font) { return font.height <= CELL_HEIGHT_80X50; }

void load_picture_font(const picture_font& font)
{
    constexpr int FIRST_SET_MAP = 0, SECOND_SET_MAP = 1;
    const bool two_sets = font.characters > FONT_CHARACTERS;
    load_font(FIRST_SET_MAP, font.bitmap.data(), font.height, 0, FONT_CHARACTERS);
    if (two_sets)
        load_font(SECOND_SET_MAP, font.bitmap.data() + static_cast<size_t>(FONT_CHARACTERS) * font.height,
                  font.height, 0, FONT_CHARACTERS);
    // Map A serves attribute bit 3 set, map B bit 3 clear.
    select_character_maps(two_sets ? SECOND_SET_MAP : FIRST_SET_MAP, FIRST_SET_MAP);
    set_cell_height(font.height);
}

int32_t draw_other_format(picture_view& view, const text_picture& picture)
{
    const int32_t rows = std::min<int32_t>(picture.rows, MODERN_MAX_ROWS);
    if (rows > view.page.rows && draw_tall(view, picture, rows)) return rows;
    const int32_t page_rows = std::min(rows, view.page.rows);
    copy_rows(view.page, picture, 0, page_rows, view.cells);
    return page_rows;
}
