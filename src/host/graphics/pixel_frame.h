// What the card shows at one frame point, as the pixel host keeps it: the
// visible picture, and the whole text memory it is a window on.
#pragma once

#include <cstdint>
#include <vector>

#include "console/host.h"
#include "host/window/crt_picture.h"

struct PixelFrame {
    crt_picture picture;
    int top_cell = 0;  // the memory cell shown at the top left, preset rows counted
    int row_cells = SCREEN_COLUMNS;  // cells from one row's start to the next in memory
    std::vector<uint8_t> memory;
};

PixelFrame capture_pixel_frame(const Display& display);
