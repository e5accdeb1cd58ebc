#include "host/graphics/pixel_layout.h"

#include <algorithm>

namespace {

int round_up(int value, int step) { return (value + step - 1) / step * step; }

// The largest scale at which the frame fits `room_width` x `room_height`
// (and the terminal's limits); 1 when none does.
int fitting_scale(const PixelRoom& room, int room_width, int room_height, int width, int height)
{
    int scale = 1;
    for (int next = 2;; ++next) {
        int scaled_width = width * next;
        int scaled_height = round_up(height * next, room.band_lines);
        bool fits = scaled_width <= room_width && scaled_height <= room_height &&
                    (room.width_limit == 0 || scaled_width <= room.width_limit) &&
                    (room.height_limit == 0 || scaled_height <= room.height_limit);
        if (!fits) return scale;
        scale = next;
    }
}

// The margin before the frame along one side, split into whole cells and
// dots; whole cells only when `whole_cells`.
void place(int room, int size, int cell, bool whole_cells, int& first_cell, int& offset)
{
    int margin = std::max(0, (room - size) / 2);
    first_cell = margin / cell + 1;
    offset = whole_cells ? 0 : margin % cell;
}

}  // namespace

PixelLayout lay_out_frame(const PixelRoom& room, int width, int height)
{
    CellSize cell{std::max(room.cell.width, 1), std::max(room.cell.height, 1)};
    int room_width = room.columns * cell.width;
    // A sixel image on the last row would scroll the terminal.
    int room_height = (room.whole_cells ? room.rows - 1 : room.rows) * cell.height;
    PixelLayout layout;
    layout.scale = fitting_scale(room, room_width, room_height, width, height);
    layout.shown_width = std::min(width * layout.scale, room_width);
    int band_height = round_up(height * layout.scale, room.band_lines);
    layout.shown_height = band_height <= room_height
                              ? height * layout.scale
                              : std::max(0, room_height / room.band_lines * room.band_lines);
    place(room_width, layout.shown_width, cell.width, room.whole_cells, layout.column,
          layout.x_offset);
    place(room_height, round_up(layout.shown_height, room.band_lines), cell.height,
          room.whole_cells, layout.row, layout.y_offset);
    return layout;
}
