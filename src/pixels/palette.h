// The sixteen colours of the VGA's text mode (machine/colours.h) as the rows
// of channel bytes that the image encoders take.
#pragma once

#include <cstdint>

#include "machine/colours.h"

constexpr int PALETTE_COLOURS = PC_COLOURS;
constexpr int PALETTE_CHANNELS = RGB_CHANNELS;  // red, green, blue

// The VGA's colours as rows: VGA_PALETTE[colour] is its red, green and blue.
struct vga_palette_rows {
    uint8_t rgb[PALETTE_COLOURS][PALETTE_CHANNELS] = {};
    constexpr vga_palette_rows() { colour_rows(VGA_COLOURS.data(), rgb); }
};
inline constexpr vga_palette_rows VGA_PALETTE_ROWS{};
inline constexpr const auto& VGA_PALETTE = VGA_PALETTE_ROWS.rgb;
