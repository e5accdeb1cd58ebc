// An indexed frame scaled by a whole number into a PNG, for kitty's protocol.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixels/png/png_image.h"
#include "pixels/sixel.h"

// In `colours` (null: the VGA's own sixteen); false with a one-line problem
// when the encoder fails.
bool encode_scaled_png(const indexed_view& frame, int scale, std::vector<uint8_t>& png,
                       std::string& problem, const png_colours* colours = nullptr);
