// The colour VGA's colours, in the one place every layer takes them from:
// the sixteen colours text mode shows, how the DAC holds them (6-bit
// levels) and where a mode set puts them (the EGA's 64 colours in the DAC,
// sixteen of them chosen by the palette registers); ANSI's order of the
// eight base colours; and the 256-colour palette of terminals. A picture's
// colours from any of these find their PC colour with nearest_vga_colour.
#pragma once

#include <array>
#include <cstdint>

// A colour as red, green and blue: 0-255 each, or 6-bit DAC levels where
// that is said.
struct rgb_colour {
    uint8_t red = 0, green = 0, blue = 0;
    constexpr bool operator==(const rgb_colour& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
    constexpr bool operator!=(const rgb_colour& other) const { return !(*this == other); }
};

constexpr int PC_COLOURS = 16;  // an attribute's colour numbers, 0-15
constexpr int RGB_CHANNELS = 3;
constexpr uint8_t PC_BRIGHT_BIT = 0x08;  // the bright form of colours 0-7

// The sixteen colours of text mode after a mode set, by PC colour number
// (bit 0 blue, bit 1 green, bit 2 red, bit 3 bright). Every channel is a
// DAC level widened to 8 bits: 00h, 55h, AAh or FFh. Colour 6 is brown,
// AA5500h, where the rule the others follow would give dark yellow. A new
// palette is a table of this shape.
inline constexpr std::array<rgb_colour, PC_COLOURS> VGA_COLOURS = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// ---- The DAC.

// The DAC holds six bits a channel. A level is shown as 8 bits with its top
// bits repeated below it, so that 3Fh is FFh and 2Ah AAh.
constexpr uint8_t DAC_LEVEL_MAX = 0x3F;
constexpr uint8_t dac_level_to_8_bits(uint8_t level)
{
    level &= DAC_LEVEL_MAX;
    return static_cast<uint8_t>(level << 2 | level >> 4);
}
// The level an 8-bit channel came from, exact for every channel widened
// from a level (so for each of the sixteen colours).
constexpr uint8_t dac_level_of(uint8_t channel) { return static_cast<uint8_t>(channel >> 2); }

constexpr rgb_colour dac_levels_to_8_bits(rgb_colour levels)
{
    return {dac_level_to_8_bits(levels.red), dac_level_to_8_bits(levels.green),
            dac_level_to_8_bits(levels.blue)};
}
constexpr rgb_colour dac_levels_of(rgb_colour colour)
{
    return {dac_level_of(colour.red), dac_level_of(colour.green), dac_level_of(colour.blue)};
}

// The sixteen colours as the DAC holds them after a mode set, 6-bit levels.
constexpr std::array<rgb_colour, PC_COLOURS> vga_dac_levels()
{
    std::array<rgb_colour, PC_COLOURS> levels{};
    for (int colour = 0; colour < PC_COLOURS; ++colour)
        levels[colour] = dac_levels_of(VGA_COLOURS[colour]);
    return levels;
}
inline constexpr std::array<rgb_colour, PC_COLOURS> VGA_DAC_LEVELS = vga_dac_levels();

// Sixteen colours as rows of red, green and blue, the form in which files
// and image encoders keep a palette.
constexpr void colour_rows(const rgb_colour* colours, uint8_t (&rows)[PC_COLOURS][RGB_CHANNELS])
{
    for (int colour = 0; colour < PC_COLOURS; ++colour) {
        rows[colour][0] = colours[colour].red;
        rows[colour][1] = colours[colour].green;
        rows[colour][2] = colours[colour].blue;
    }
}

// A text mode set loads DAC entries 00h-3Fh with the EGA's 64 colours,
// rgbRGB: bits 0-2 add two thirds of blue, green and red, bits 3-5 one
// third. As 6-bit levels.
constexpr int EGA_COLOURS = 64;
constexpr uint8_t EGA_TWO_THIRDS = 0x2A;
constexpr uint8_t EGA_ONE_THIRD = 0x15;
constexpr rgb_colour ega_dac_levels(int entry)
{
    auto level = [entry](int two_thirds_bit, int one_third_bit) {
        return static_cast<uint8_t>(((entry & two_thirds_bit) ? EGA_TWO_THIRDS : 0) +
                                    ((entry & one_third_bit) ? EGA_ONE_THIRD : 0));
    };
    return {level(0x04, 0x20), level(0x02, 0x10), level(0x01, 0x08)};
}

// The palette registers a text mode set loads: the DAC entry of each
// attribute colour, brown being entry 14h and the bright colours 38h-3Fh.
inline constexpr std::array<uint8_t, PC_COLOURS> TEXT_MODE_PALETTE = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
};

// The table above is what the card shows after a mode set: each colour the
// EGA colour its palette register chooses.
constexpr bool vga_colours_are_the_mode_sets()
{
    for (int colour = 0; colour < PC_COLOURS; ++colour) {
        const rgb_colour levels = ega_dac_levels(TEXT_MODE_PALETTE[colour]);
        if (VGA_DAC_LEVELS[colour] != levels || dac_levels_to_8_bits(levels) != VGA_COLOURS[colour])
            return false;
    }
    return true;
}
static_assert(vga_colours_are_the_mode_sets());

// ---- ANSI's order.

// ANSI numbers its eight colours red 1, green 2, blue 4 (SGR 30-37: black,
// red, green, yellow, blue, magenta, cyan, white); the PC blue 1, green 2,
// red 4. The order swaps the red and blue bits, so the one table turns
// either numbering into the other.
inline constexpr std::array<uint8_t, 8> ANSI_COLOUR_ORDER = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t pc_colour_of_ansi(int ansi) { return ANSI_COLOUR_ORDER[ansi & 7]; }
constexpr uint8_t ansi_colour_of_pc(int pc) { return ANSI_COLOUR_ORDER[pc & 7]; }

// ---- Matching other colours.

// The PC colour (0-15) nearest to a colour of 8-bit channels, by squared
// distance; the lower number on a tie. Channels outside 0-255 (a sequence's
// parameters may be any number) count as they are.
constexpr uint8_t nearest_vga_colour(int32_t red, int32_t green, int32_t blue)
{
    int nearest = 0;
    int64_t nearest_distance = INT64_MAX;
    for (int colour = 0; colour < PC_COLOURS; ++colour) {
        const rgb_colour& vga = VGA_COLOURS[colour];
        const int64_t r = red - vga.red, g = green - vga.green, b = blue - vga.blue;
        const int64_t distance = r * r + g * g + b * b;
        if (distance < nearest_distance) {
            nearest = colour;
            nearest_distance = distance;
        }
    }
    return static_cast<uint8_t>(nearest);
}
constexpr uint8_t nearest_vga_colour(rgb_colour colour)
{
    return nearest_vga_colour(colour.red, colour.green, colour.blue);
}

// The 256-colour palette of terminals: their own sixteen colours (which
// the user may restyle), then a 6x6x6 cube from entry 16 and 24 greys from
// entry 232.
constexpr int XTERM_COLOURS = 256;
constexpr int XTERM_CUBE_FIRST = 16;
constexpr int XTERM_GREY_FIRST = 232;
constexpr int XTERM_CUBE_SIDE = 6;
inline constexpr std::array<uint8_t, XTERM_CUBE_SIDE> XTERM_CUBE_LEVELS = {0x00, 0x5F, 0x87,
                                                                           0xAF, 0xD7, 0xFF};
constexpr int XTERM_GREY_FIRST_LEVEL = 8;
constexpr int XTERM_GREY_STEP = 10;

// Entry 16-255 of the 256-colour palette.
constexpr rgb_colour xterm_colour(int entry)
{
    if (entry >= XTERM_GREY_FIRST) {
        const auto level = static_cast<uint8_t>(XTERM_GREY_FIRST_LEVEL +
                                                XTERM_GREY_STEP * (entry - XTERM_GREY_FIRST));
        return {level, level, level};
    }
    const int cube = entry - XTERM_CUBE_FIRST;
    return {XTERM_CUBE_LEVELS[cube / (XTERM_CUBE_SIDE * XTERM_CUBE_SIDE)],
            XTERM_CUBE_LEVELS[cube / XTERM_CUBE_SIDE % XTERM_CUBE_SIDE],
            XTERM_CUBE_LEVELS[cube % XTERM_CUBE_SIDE]};
}
