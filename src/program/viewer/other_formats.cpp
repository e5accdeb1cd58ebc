// The other formats in the viewer: the whole picture part in memory, the
// reader over it, and the cells the page can hold copied in.
#include "program/viewer/other_formats.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/dos.h"
#include "formats/picture.h"
#include "formats/picture_file.h"
#include "program/viewer/viewer.h"

uint16_t picture_columns = NO_COLUMNS_OPTION;

namespace {

// DOS reads at most 64 KiB less a little at a time.
constexpr uint16_t READ_PIECE_BYTES = 60000;

// Reads up to `bytes` of the file from its start; the count read.
uint32_t read_from_start(const char* path, uint8_t* into, uint32_t bytes)
{
    int handle = dos_open_read(path);
    if (handle == DOS_INVALID_HANDLE) return 0;
    uint32_t got = 0;
    while (got < bytes) {
        auto piece = static_cast<uint16_t>(std::min<uint32_t>(bytes - got, READ_PIECE_BYTES));
        uint16_t count = dos_read(handle, into + got, piece);
        got += count;
        if (count < piece) break;
    }
    dos_close(handle);
    return got;
}

}  // namespace

text_picture read_other_format(const char* path, picture_format format, uint32_t picture_bytes,
                               uint16_t bytes_read, const sauce_record& sauce)
{
    if (picture_bytes <= bytes_read || is_standard_input(path))
        return read_picture(format, file_buffer, std::min<uint32_t>(picture_bytes, bytes_read),
                            sauce, picture_columns);
    uint32_t room = std::min(picture_bytes, far_free_bytes());
    uint8_t* block = far_reserve(room);
    uint32_t got = block != nullptr ? read_from_start(path, block, room) : 0;
    text_picture picture = read_picture(format, block != nullptr ? block : file_buffer,
                                        block != nullptr ? got : bytes_read, sauce,
                                        picture_columns);
    far_release(block);
    if (std::max<uint32_t>(got, bytes_read) < picture_bytes && picture.notice.empty())
        picture.notice = "only its first " + std::to_string(std::max<uint32_t>(got, bytes_read)) +
                         " bytes are shown";
    return picture;
}

int16_t draw_other_format(const text_picture& picture, uint8_t* page)
{
    int rows = std::min(picture.rows, PAGE_ROWS);
    int columns = std::min(picture.width, PAGE_COLUMNS);
    for (int row = 0; row < rows; ++row)
        std::memcpy(page + row * PAGE_ROW_BYTES, picture_cell(picture, row, 0),
                    static_cast<size_t>(columns) * PAGE_CELL_BYTES);
    return static_cast<int16_t>(rows);
}
