// Where the card's frame goes on the terminal: scaled by the largest whole
// number that fits the terminal's dots, centred. Pure.
#pragma once

#include "machine/text_mode.h"

struct CellSize {
    int width = 0;
    int height = 0;
};

struct PixelLayout {
    int scale = 1;
    int column = 1;  // the cell of the frame's top left corner, from 1
    int row = 1;
    int x_offset = 0;  // dots from that cell's left and top edges
    int y_offset = 0;
    int shown_width = 0;  // dots of the scaled frame shown (less when it does not fit)
    int shown_height = 0;
};

struct PixelRoom {
    int columns = SCREEN_COLUMNS;
    int rows = ROWS_80X25;
    CellSize cell;
    // Sixel images start at a cell's corner and must end above the last row,
    // or the terminal scrolls; kitty's may start anywhere.
    bool whole_cells = false;
    int width_limit = 0;  // the largest image the terminal takes, 0: no limit
    int height_limit = 0;
    // Sixel images are drawn in bands of this many dots.
    int band_lines = 1;
};

PixelLayout lay_out_frame(const PixelRoom& room, int width, int height);
