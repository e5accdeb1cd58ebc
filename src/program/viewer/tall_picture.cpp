// The window of a tall picture in the page: rows move between the XMS block
// and the page with the driver's move, as a DOS program moves them.
#include "program/viewer/tall_picture.h"

#include <algorithm>

#include "console/dos.h"
#include "console/xms.h"

namespace {

// The window moves when the screen's top row comes within this many rows of
// an edge of the page, measured from the bottom of an 80x50 screen: more
// than a ten-row page step, so that no key reaches the edge itself.
constexpr int32_t EDGE_ROWS = 20;
// The length of a row in bytes: the page's, which the block's rows share.
uint32_t row_bytes(const page_layout& page)
{
    return static_cast<uint32_t>(page.row_cells) * CELL_BYTES;
}

// Where the screen's top row lands in the page after a move: its middle,
// or its top when the page is shorter than an 80x50 screen.
int32_t middle_row(const page_layout& page) { return std::max(0, (page.rows - ROWS_80X50) / 2); }

void move_rows(const picture_view& view, int32_t first, int32_t count, const uint8_t* from,
               uint8_t* to)
{
    xms_move_block move;
    move.length = static_cast<uint32_t>(count) * row_bytes(view.page);
    const uint32_t offset = static_cast<uint32_t>(first) * row_bytes(view.page);
    if (from != nullptr) {
        move.source_address = from;
        move.destination_handle = view.tall.handle;
        move.destination_offset = offset;
    } else {
        move.source_handle = view.tall.handle;
        move.source_offset = offset;
        move.destination_address = to;
    }
    // Every place is inside the block by construction; a refusal would mean
    // the block is gone, and then nothing is moved.
    xms_move(move);
}

int32_t kilobytes_for(const page_layout& page, int32_t rows)
{
    const uint64_t bytes = static_cast<uint64_t>(rows) * row_bytes(page);
    return static_cast<int32_t>((bytes + XMS_KILOBYTE - 1) / XMS_KILOBYTE);
}

}  // namespace

bool open_tall_picture(picture_view& view, int32_t rows, const uint8_t* scratch)
{
    view.tall = {};
    uint16_t handle = 0;
    if (xms_allocate(static_cast<uint32_t>(kilobytes_for(view.page, rows)), &handle) != XMS_OK)
        return false;
    view.tall.handle = handle;
    view.tall.rows = rows;
    for (int32_t first = 0; first < rows; first += view.page.rows)
        move_rows_in(view, first, std::min(view.page.rows, rows - first), scratch);
    return true;
}

void close_tall_picture(picture_view& view)
{
    if (view.tall.handle != 0) xms_free(view.tall.handle);
    view.tall = {};
}

void move_rows_in(const picture_view& view, int32_t first, int32_t count, const uint8_t* from)
{
    move_rows(view, first, count, from, nullptr);
}

void move_rows_out(const picture_view& view, int32_t first, int32_t count, uint8_t* to)
{
    move_rows(view, first, count, nullptr, to);
}

void show_rows_from(picture_view& view, int32_t first_row)
{
    const int32_t count = std::clamp(view.tall.rows - first_row, 0, view.page.rows);
    move_rows_out(view, first_row, count, view.cells);
    far_fill(view.cells + count * row_bytes(view.page), 0,
             static_cast<size_t>(view.page.rows - count) * row_bytes(view.page));
    view.tall.first_row = first_row;
}

void follow_display_start(picture_view& view, int16_t& top_offset)
{
    const tall_picture& tall = view.tall;
    if (tall.handle == 0) return;
    const int32_t page_top = top_row(view.page, top_offset);
    const bool more_below = tall.first_row + view.page.rows < tall.rows;
    const bool near_bottom = page_top + ROWS_80X50 + EDGE_ROWS > view.page.rows && more_below;
    const bool near_top = page_top < EDGE_ROWS && tall.first_row > 0;
    if (!near_bottom && !near_top) return;
    const int32_t top = tall.first_row + page_top;
    const int32_t first =
        std::clamp(top - middle_row(view.page), 0, std::max(0, tall.rows - view.page.rows));
    if (first == tall.first_row) return;
    show_rows_from(view, first);
    top_offset = static_cast<int16_t>((top - first) * view.page.row_cells +
                                      left_column(view.page, top_offset));
}

void show_first_rows(picture_view& view)
{
    if (view.tall.handle != 0 && view.tall.first_row != 0) show_rows_from(view, 0);
}

void show_last_rows(picture_view& view)
{
    const int32_t last = std::max(0, view.tall.rows - view.page.rows);
    if (view.tall.handle != 0 && view.tall.first_row != last) show_rows_from(view, last);
}

int16_t line_count_in_page(const picture_view& view, int32_t line_count)
{
    return static_cast<int16_t>(std::clamp(line_count - view.tall.first_row, 0, view.page.rows));
}
