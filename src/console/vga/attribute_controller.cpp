// The attribute controller: one port takes an index and then its data, in
// turn. Palette registers 00h-0Fh choose the DAC entry of each attribute
// colour; the mode control register turns blink and line graphics on; 13h
// moves the picture left by dots.
#include "console/adapter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t ALL_PLANES = 0x0F;
constexpr uint8_t NO_PANNING_9_DOTS = 0x08;
constexpr uint8_t PALETTE_LOW_BITS = 0x3F;
constexpr uint8_t PALETTE_BITS_3_0 = 0x0F;
constexpr uint8_t SELECT_BITS_5_4 = 0x03;  // colour select bits 1-0
constexpr uint8_t SELECT_BITS_7_6 = 0x0C;  // colour select bits 3-2
constexpr int SELECT_5_4_SHIFT = 4;
constexpr int SELECT_7_6_SHIFT = 4;

}  // namespace

void attribute_reset(attribute_unit& attribute)
{
    std::memset(&attribute, 0, sizeof attribute);
    std::copy(TEXT_MODE_PALETTE.begin(), TEXT_MODE_PALETTE.end(), attribute.registers);
    attribute.registers[ATTRIBUTE_MODE_CONTROL] = MODE_CONTROL_TEXT;
    attribute.registers[ATTRIBUTE_PLANE_ENABLE] = ALL_PLANES;
    attribute.registers[ATTRIBUTE_PEL_PANNING] = NO_PANNING_9_DOTS;
    attribute.palette_source = true;
}

void attribute_port_write(attribute_unit& attribute, uint8_t value)
{
    if (!attribute.expects_data) {
        attribute.index = value & ATTRIBUTE_INDEX_MASK;
        // While bit 5 is clear the palette is being loaded and the screen
        // shows only the overscan colour.
        attribute.palette_source = (value & ATTRIBUTE_PALETTE_SOURCE) != 0;
    } else {
        attribute.registers[attribute.index] = value;
    }
    attribute.expects_data = !attribute.expects_data;
}

uint8_t attribute_port_read(const attribute_unit& attribute)
{
    return attribute.registers[attribute.index];
}

uint8_t attribute_dac_index(const attribute_unit& attribute, uint8_t colour)
{
    const uint8_t* registers = attribute.registers;
    uint8_t enabled = colour & registers[ATTRIBUTE_PLANE_ENABLE] & PALETTE_BITS_3_0;
    uint8_t entry = registers[enabled] & PALETTE_LOW_BITS;
    uint8_t select = registers[ATTRIBUTE_COLOUR_SELECT];
    if ((registers[ATTRIBUTE_MODE_CONTROL] & MODE_CONTROL_PALETTE_BITS_5_4) != 0)
        entry = static_cast<uint8_t>((entry & PALETTE_BITS_3_0) | (select & SELECT_BITS_5_4)
                                                                      << SELECT_5_4_SHIFT);
    return static_cast<uint8_t>(entry | (select & SELECT_BITS_7_6) << SELECT_7_6_SHIFT);
}
