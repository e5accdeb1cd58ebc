// The picture record's names and colours.
#include "formats/text_picture.h"

#include <climits>

namespace {

const char* const FORMAT_NAMES[] = {"ANSI",    "BIN",    "XBin",      "ADF",
                                    "IDF",     "PCBoard", "Avatar",   "TundraDraw"};

int squared(int value) { return value * value; }

}  // namespace

const picture_palette STANDARD_PALETTE = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

const char* picture_format_name(picture_format format)
{
    return FORMAT_NAMES[static_cast<int>(format)];
}

uint8_t nearest_standard_colour(uint32_t rgb)
{
    int channels[DAC_CHANNELS] = {static_cast<int>(rgb >> 16 & 0xFF),
                                  static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF)};
    uint8_t nearest = 0;
    int nearest_distance = INT_MAX;
    for (int colour = 0; colour < PICTURE_COLOURS; ++colour) {
        int distance = 0;
        for (int channel = 0; channel < DAC_CHANNELS; ++channel)
            distance += squared(channels[channel] -
                                dac_level_to_8_bits(STANDARD_PALETTE.levels[colour][channel]));
        if (distance < nearest_distance) {
            nearest_distance = distance;
            nearest = static_cast<uint8_t>(colour);
        }
    }
    return nearest;
}
