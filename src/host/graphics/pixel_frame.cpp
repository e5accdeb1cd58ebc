/*
 * Captures the visible picture and a copy of the whole text memory, finding the top-left cell by
 * adding whole preset-scan rows to the display start.
 */
#include "host/graphics/pixel_frame.h"

#include "pixels/frame.h"

PixelFrame capture_pixel_frame(const Display& display)
{
    PixelFrame frame;
    frame.picture = capture_picture(display);
    int cell_height = frame.picture.cell_height;
    frame.top_cell =
        display.display_start + display.preset_row_scan / cell_height * display.row_cells;
    frame.row_cells = display.row_cells;
    frame.memory.assign(display.text_memory, display.text_memory + display.text_memory_bytes);
    return frame;
}
