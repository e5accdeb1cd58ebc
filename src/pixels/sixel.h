// Indexed frames as sixel images, the graphics that DEC's terminals and
// their followers draw: the frame each time, scaled by a whole number.
#pragma once

#include <cstdint>
#include <string>

#include "pixels/palette.h"

// One byte a dot, a palette index 0-15, `width` bytes a line.
struct indexed_view {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// The colours an image is drawn in: red, green, blue, 0-255 each.
using palette_colours = uint8_t[PALETTE_COLOURS][PALETTE_CHANNELS];

// The whole device control string for `frame`, each dot drawn as a square of
// `scale` dots (at least 1), in `palette`. Every dot is given its colour, so
// nothing of what the terminal showed before shows through. Sixel colours are
// whole percents: a level may come out one step off (55h as 54h).
void encode_sixel(const indexed_view& frame, int scale, const palette_colours& palette,
                  std::string& out);

// The height in dots that a sixel image of `height` dots takes on the screen:
// sixels come in bands of six lines.
int sixel_band_height(int height);
