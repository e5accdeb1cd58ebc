// The sixteen colours of the VGA's text mode, as its DAC gives them.
#pragma once

#include <cstdint>

constexpr int PALETTE_COLOURS = 16;
constexpr int PALETTE_CHANNELS = 3;  // red, green, blue

// The DAC's levels 00h, AAh, 55h and FFh: the low eight are the dark colours
// (brown AA5500h, where plain rules would give dark yellow), the high eight
// their bright forms.
extern const uint8_t VGA_PALETTE[PALETTE_COLOURS][PALETTE_CHANNELS];
