// The picture record's names and colours.
#include "formats/text_picture.h"

namespace {

// Indexed by the picture_format value, so this order must match the enumerators.
const char* const FORMAT_NAMES[] = {"ANSI",    "BIN",    "XBin",      "ADF",
                                    "IDF",     "PCBoard", "Avatar",   "TundraDraw"};

}  // namespace

const char* picture_format_name(picture_format format)
{
    return FORMAT_NAMES[static_cast<int>(format)];
}

uint8_t nearest_standard_colour(uint32_t rgb)
{
    // The 00RRGGBBh value is split into channels. For example, 00FF8000h gives 255, 128 and 0.
    return nearest_vga_colour(static_cast<int32_t>(rgb >> 16 & 0xFF),
                              static_cast<int32_t>(rgb >> 8 & 0xFF),
                              static_cast<int32_t>(rgb & 0xFF));
}
