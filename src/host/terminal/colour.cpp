#include "host/terminal/colour.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace {

constexpr int PC_COLOURS = 16;
constexpr uint8_t BRIGHT_BIT = 0x08;
constexpr uint8_t BASE_COLOUR_MASK = 0x07;

constexpr std::array<Rgb, PC_COLOURS> VGA_PALETTE = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// PC colours count blue, green, red in bits 0-2; ANSI counts red, green, blue.
constexpr std::array<int, 8> ANSI_ORDER = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int SGR_FOREGROUND = 30;
constexpr int SGR_BACKGROUND = 40;
constexpr int SGR_BRIGHT_OFFSET = 60;  // 90-97 and 100-107

// The 256-colour palette: a 6x6x6 cube from index 16, a grey ramp from 232.
constexpr int CUBE_START = 16;
constexpr int CUBE_SIDE = 6;
constexpr std::array<int, CUBE_SIDE> CUBE_LEVELS = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
constexpr int GREY_START = 232;
constexpr int GREY_FIRST_LEVEL = 8;
constexpr int GREY_LEVEL_STEP = 10;
constexpr int PALETTE_SIZE = 256;

Rgb palette_colour(int index)
{
    if (index >= GREY_START) {
        auto level =
            static_cast<uint8_t>(GREY_FIRST_LEVEL + GREY_LEVEL_STEP * (index - GREY_START));
        return {level, level, level};
    }
    int cube = index - CUBE_START;
    return {static_cast<uint8_t>(CUBE_LEVELS[cube / (CUBE_SIDE * CUBE_SIDE)]),
            static_cast<uint8_t>(CUBE_LEVELS[cube / CUBE_SIDE % CUBE_SIDE]),
            static_cast<uint8_t>(CUBE_LEVELS[cube % CUBE_SIDE])};
}

int distance(Rgb a, Rgb b)
{
    int red = a.red - b.red, green = a.green - b.green, blue = a.blue - b.blue;
    return red * red + green * green + blue * blue;
}

int sgr_16(uint8_t colour, int base)
{
    int code = base + ANSI_ORDER[colour & BASE_COLOUR_MASK];
    return (colour & BRIGHT_BIT) ? code + SGR_BRIGHT_OFFSET : code;
}

int search_palette(Rgb wanted)
{
    int best = CUBE_START;
    for (int index = CUBE_START; index < PALETTE_SIZE; ++index)
        if (distance(palette_colour(index), wanted) < distance(palette_colour(best), wanted))
            best = index;
    return best;
}

void append_number(std::string& out, int number) { out += std::to_string(number); }

void append_rgb(std::string& out, Rgb rgb)
{
    append_number(out, rgb.red);
    out += ';';
    append_number(out, rgb.green);
    out += ';';
    append_number(out, rgb.blue);
}

bool contains(const char* text, const char* word)
{
    return text != nullptr && std::strstr(text, word) != nullptr;
}

bool equals(const char* text, const char* word)
{
    return text != nullptr && std::strcmp(text, word) == 0;
}

}  // namespace

ColourDepth colour_depth_from(const char* colorterm, const char* term)
{
    if (equals(colorterm, "truecolor") || equals(colorterm, "24bit")) return ColourDepth::truecolor;
    if (contains(term, "256color")) return ColourDepth::palette256;
    return ColourDepth::ansi16;
}

Rgb vga_colour(uint8_t colour) { return VGA_PALETTE[colour % PC_COLOURS]; }

int nearest_palette_index(uint8_t colour)
{
    return standard_palette().nearest_256[colour % PC_COLOURS];
}

bool TerminalPalette::operator==(const TerminalPalette& other) const
{
    return std::equal(std::begin(colours), std::end(colours), std::begin(other.colours));
}

TerminalPalette terminal_palette(const Rgb (&colours)[TERMINAL_COLOURS])
{
    TerminalPalette palette{};
    for (int colour = 0; colour < TERMINAL_COLOURS; ++colour) {
        Rgb wanted = colours[colour];
        palette.colours[colour] = wanted;
        palette.nearest_256[colour] = search_palette(wanted);
        uint8_t nearest = 0;
        for (uint8_t pc = 1; pc < PC_COLOURS; ++pc)
            if (distance(VGA_PALETTE[pc], wanted) < distance(VGA_PALETTE[nearest], wanted))
                nearest = pc;
        palette.nearest_16[colour] = nearest;
    }
    return palette;
}

const TerminalPalette& standard_palette()
{
    static const TerminalPalette standard = [] {
        Rgb colours[TERMINAL_COLOURS];
        std::copy(VGA_PALETTE.begin(), VGA_PALETTE.end(), colours);
        return terminal_palette(colours);
    }();
    return standard;
}

void append_colours(std::string& out, uint8_t foreground, uint8_t background, ColourDepth depth,
                    const TerminalPalette& palette)
{
    foreground %= PC_COLOURS;
    background %= PC_COLOURS;
    out += "\x1b[";
    switch (depth) {
    case ColourDepth::ansi16:
        append_number(out, sgr_16(palette.nearest_16[foreground], SGR_FOREGROUND));
        out += ';';
        append_number(out, sgr_16(palette.nearest_16[background], SGR_BACKGROUND));
        break;
    case ColourDepth::palette256:
        out += "38;5;";
        append_number(out, palette.nearest_256[foreground]);
        out += ";48;5;";
        append_number(out, palette.nearest_256[background]);
        break;
    case ColourDepth::truecolor:
        out += "38;2;";
        append_rgb(out, palette.colours[foreground]);
        out += ";48;2;";
        append_rgb(out, palette.colours[background]);
        break;
    }
    out += 'm';
}
