// The window of a tall picture in the page: rows move between the XMS block
// and text memory with the driver's move, as a DOS program moves them.
#include "program/viewer/tall_picture.h"

#include <algorithm>

#include "console/console.h"
#include "console/dos.h"
#include "console/vga.h"
#include "console/xms.h"
#include "formats/picture.h"
#include "program/viewer/scrolling.h"

namespace {

// The window moves when the screen's top row comes within this many rows of
// an edge of the page, measured from the bottom of an 80x50 screen: more
// than a ten-row page step, so that no key reaches the edge itself.
constexpr int32_t EDGE_ROWS = 20;
// The rows of the page and their length in bytes: the page's layout, which
// the block's rows share.
int32_t page_rows() { return picture_page.rows; }
uint32_t row_bytes() { return static_cast<uint32_t>(picture_page.row_cells) * CELL_BYTES; }

// Where the screen's top row lands in the page after a move: its middle,
// or its top when the page is shorter than an 80x50 screen.
int32_t middle_row() { return std::max(0, (page_rows() - ROWS_80X50) / 2); }

void move_rows(const tall_picture& picture, int32_t first, int32_t count, const uint8_t* from,
               uint8_t* to)
{
    xms_move_block move;
    move.length = static_cast<uint32_t>(count) * row_bytes();
    const uint32_t offset = static_cast<uint32_t>(first) * row_bytes();
    if (from != nullptr) {
        move.source_address = from;
        move.destination_handle = picture.handle;
        move.destination_offset = offset;
    } else {
        move.source_handle = picture.handle;
        move.source_offset = offset;
        move.destination_address = to;
    }
    // Every place is inside the block by construction; a refusal would mean
    // the block is gone, and then nothing is moved.
    xms_move(move);
}

int32_t kilobytes_for(int32_t rows)
{
    const uint64_t bytes = static_cast<uint64_t>(rows) * row_bytes();
    return static_cast<int32_t>((bytes + XMS_KILOBYTE - 1) / XMS_KILOBYTE);
}

}  // namespace

bool open_tall_picture(tall_picture& picture, int32_t rows, const uint8_t* scratch)
{
    picture = {};
    uint16_t handle = 0;
    if (xms_allocate(static_cast<uint32_t>(kilobytes_for(rows)), &handle) != XMS_OK) return false;
    picture.handle = handle;
    picture.rows = rows;
    for (int32_t first = 0; first < rows; first += page_rows())
        move_rows_in(picture, first, std::min(page_rows(), rows - first), scratch);
    return true;
}

void close_tall_picture(tall_picture& picture)
{
    if (picture.handle != 0) xms_free(picture.handle);
    picture = {};
}

void move_rows_in(const tall_picture& picture, int32_t first, int32_t count, const uint8_t* from)
{
    move_rows(picture, first, count, from, nullptr);
}

void move_rows_out(const tall_picture& picture, int32_t first, int32_t count, uint8_t* to)
{
    move_rows(picture, first, count, nullptr, to);
}

void show_rows_from(tall_picture& picture, int32_t first_row)
{
    const int32_t count = std::clamp(picture.rows - first_row, 0, page_rows());
    move_rows_out(picture, first_row, count, text_memory());
    far_fill(text_memory() + count * row_bytes(), 0,
             static_cast<size_t>(page_rows() - count) * row_bytes());
    picture.first_row = first_row;
}

void follow_display_start(tall_picture& picture, int16_t& top_offset)
{
    if (picture.handle == 0) return;
    const int32_t page_top = top_row(top_offset);
    const bool more_below = picture.first_row + page_rows() < picture.rows;
    const bool near_bottom = page_top + ROWS_80X50 + EDGE_ROWS > page_rows() && more_below;
    const bool near_top = page_top < EDGE_ROWS && picture.first_row > 0;
    if (!near_bottom && !near_top) return;
    const int32_t top = picture.first_row + page_top;
    const int32_t first =
        std::clamp(top - middle_row(), 0, std::max(0, picture.rows - page_rows()));
    if (first == picture.first_row) return;
    show_rows_from(picture, first);
    top_offset =
        static_cast<int16_t>((top - first) * picture_page.row_cells + left_column(top_offset));
}

void show_first_rows(tall_picture& picture)
{
    if (picture.handle != 0 && picture.first_row != 0) show_rows_from(picture, 0);
}

void show_last_rows(tall_picture& picture)
{
    const int32_t last = std::max(0, picture.rows - page_rows());
    if (picture.handle != 0 && picture.first_row != last) show_rows_from(picture, last);
}

int16_t line_count_in_page(const tall_picture& picture, int32_t line_count)
{
    return static_cast<int16_t>(std::clamp(line_count - picture.first_row, 0, page_rows()));
}
