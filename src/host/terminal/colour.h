// The VGA's sixteen text colours, as a terminal can show them.
#pragma once

#include <cstdint>
#include <string>

#include "machine/colours.h"

enum class ColourDepth {
    ansi16,      // the terminal's own 16 colours, SGR 30-37/90-97 and 40-47/100-107
    palette256,  // the nearest of the 256-colour palette's cube and grey ramp
    truecolor,   // the VGA's exact colours as 24-bit RGB
};

// Reads what the terminal says it can do: COLORTERM "truecolor" or "24bit"
// for 24-bit colour, a TERM naming "256color" for the 256-colour palette,
// otherwise 16 colours. Either may be null (not set).
ColourDepth colour_depth_from(const char* colorterm, const char* term);

// Red, green and blue, 0-255 each.
using Rgb = rgb_colour;

// The sixteen colours the card shows now (its DAC through the palette
// registers), and for each the nearest a lesser terminal has: of the 256
// colours' cube and grey ramp, and of the sixteen standard colours.
constexpr int TERMINAL_COLOURS = PC_COLOURS;
struct TerminalPalette {
    Rgb colours[TERMINAL_COLOURS];
    int nearest_256[TERMINAL_COLOURS];
    uint8_t nearest_16[TERMINAL_COLOURS];
    bool operator==(const TerminalPalette& other) const;
    bool operator!=(const TerminalPalette& other) const { return !(*this == other); }
};
// The VGA's own sixteen, as a mode set leaves the card.
const TerminalPalette& standard_palette();
TerminalPalette terminal_palette(const Rgb (&colours)[TERMINAL_COLOURS]);

// One SGR sequence that sets the foreground and background, each a PC
// colour number 0-15, shown as the palette has it.
void append_colours(std::string& out, uint8_t foreground, uint8_t background, ColourDepth depth,
                    const TerminalPalette& palette = standard_palette());
