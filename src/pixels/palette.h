// The sixteen colours of the VGA's text mode (machine/colours.h) as the rows
// of channel bytes that the image encoders take.
#pragma once

#include <cstdint>

#include "machine/colours.h"

constexpr int PALETTE_COLOURS = PC_COLOURS;
constexpr int PALETTE_CHANNELS = RGB_CHANNELS;  // red, green, blue

// Sixteen colours as rows of red, green and blue.
constexpr void colour_rows(const rgb_colour* colours,
                           uint8_t (&rows)[PALETTE_COLOURS][PALETTE_CHANNELS])
{
    for (int colour = 0; colour < PALETTE_COLOURS; ++colour) {
        rows[colour][0] = colours[colour].red;
        rows[colour][1] = colours[colour].green;
        rows[colour][2] = colours[colour].blue;
    }
}

struct vga_palette_rows {
    uint8_t rgb[PALETTE_COLOURS][PALETTE_CHANNELS] = {};
    constexpr vga_palette_rows() { colour_rows(VGA_COLOURS.data(), rgb); }
};
inline constexpr vga_palette_rows VGA_PALETTE_ROWS{};
inline constexpr const auto& VGA_PALETTE = VGA_PALETTE_ROWS.rgb;
