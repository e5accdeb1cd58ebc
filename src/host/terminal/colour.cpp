/*
 * Maps the VGA's sixteen colours to SGR codes at three depths. terminal_palette works out, for
 * each colour, its exact RGB, its nearest cube-or-grey entry of the 256-colour palette and its
 * nearest standard colour. append_colours then only looks up the table for the depth that
 * colour_depth_from chose from the environment.
 */
#include "host/terminal/colour.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr int SGR_FOREGROUND = 30;
constexpr int SGR_BACKGROUND = 40;
constexpr int SGR_BRIGHT_OFFSET = 60;  // 90-97 and 100-107

// Squared RGB distance with no square root, since only the order matters. The largest value is 3 ×
// 255² = 195075, which fits an int.
int distance(Rgb a, Rgb b)
{
    int red = a.red - b.red, green = a.green - b.green, blue = a.blue - b.blue;
    return red * red + green * green + blue * blue;
}

// The PC colour goes through ansi_colour_of_pc, and the bright bit adds 60 to move the code into
// 90-97 or 100-107.
int sgr_16(uint8_t colour, int base)
{
    int code = base + ansi_colour_of_pc(colour);
    return (colour & PC_BRIGHT_BIT) ? code + SGR_BRIGHT_OFFSET : code;
}

// The nearest entry of the 256-colour palette's cube and greys. Entries 0-15
// are left out: terminals let the user restyle them, so they would not show
// the VGA's colours.
int search_palette(Rgb wanted)
{
    int best = XTERM_CUBE_FIRST;
    // Strict less-than keeps the lowest index on a tie, so of two equally near entries the earlier
    // one wins.
    for (int index = XTERM_CUBE_FIRST; index < XTERM_COLOURS; ++index)
        if (distance(xterm_colour(index), wanted) < distance(xterm_colour(best), wanted))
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
        palette.nearest_16[colour] = nearest_vga_colour(wanted);
    }
    return palette;
}

const TerminalPalette& standard_palette()
{
    // Built once, on first use, from the VGA's standard colours.
    static const TerminalPalette standard = [] {
        Rgb colours[TERMINAL_COLOURS];
        std::copy(VGA_COLOURS.begin(), VGA_COLOURS.end(), colours);
        return terminal_palette(colours);
    }();
    return standard;
}

void append_colours(std::string& out, uint8_t foreground, uint8_t background, ColourDepth depth,
                    const TerminalPalette& palette)
{
    // Reduced modulo the colour count, so any byte indexes inside the palette's sixteen entries.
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
    // Sends the palette's current RGB, so a reprogrammed DAC shows exactly.
    case ColourDepth::truecolor:
        out += "38;2;";
        append_rgb(out, palette.colours[foreground]);
        out += ";48;2;";
        append_rgb(out, palette.colours[background]);
        break;
    }
    out += 'm';
}
