// The DAC: 256 colours of three 6-bit levels. An index written to 3C8h
// starts writing there, one written to 3C7h starts reading; the data port
// then takes or gives red, green and blue in turn, and after blue moves on
// to the next entry.
#include "console/adapter.h"

#include <cstring>

namespace {

constexpr uint8_t ALL_BITS = 0xFF;
// 3C7h read back: both state bits set while reading, clear while writing.
constexpr uint8_t DAC_STATE_READING = 0x03;

// Entries 0-63 as a text mode set loads them: the EGA's colours.
void load_ega_colours(dac_unit& dac)
{
    for (int entry = 0; entry < EGA_COLOURS; ++entry) {
        const rgb_colour levels = ega_dac_levels(entry);
        uint8_t* colour = dac.colours[entry];
        colour[0] = levels.red;
        colour[1] = levels.green;
        colour[2] = levels.blue;
    }
}

void take_component(dac_unit& dac, uint8_t value)
{
    dac.written[dac.component] = value & DAC_LEVEL_MAX;
    if (++dac.component < COLOUR_CHANNELS) return;
    std::memcpy(dac.colours[dac.write_index], dac.written, COLOUR_CHANNELS);
    ++dac.write_index;
    dac.component = 0;
}

uint8_t give_component(dac_unit& dac)
{
    uint8_t value = dac.colours[dac.read_index][dac.component];
    if (++dac.component == COLOUR_CHANNELS) {
        ++dac.read_index;
        dac.component = 0;
    }
    return value;
}

}  // namespace

void dac_reset(dac_unit& dac)
{
    std::memset(&dac, 0, sizeof dac);
    load_ega_colours(dac);
    dac.pel_mask = ALL_BITS;
}

void dac_port_write(dac_unit& dac, uint16_t port, uint8_t value)
{
    switch (port) {
    case DAC_PEL_MASK_PORT: dac.pel_mask = value; break;
    case DAC_READ_INDEX_PORT:
        dac.read_index = value;
        dac.component = 0;
        dac.reading = true;
        break;
    case DAC_WRITE_INDEX_PORT:
        dac.write_index = value;
        dac.component = 0;
        dac.reading = false;
        break;
    case DAC_DATA_PORT: take_component(dac, value); break;
    default: break;
    }
}

uint8_t dac_port_read(dac_unit& dac, uint16_t port)
{
    switch (port) {
    case DAC_PEL_MASK_PORT: return dac.pel_mask;
    case DAC_READ_INDEX_PORT: return dac.reading ? DAC_STATE_READING : 0;
    case DAC_WRITE_INDEX_PORT: return dac.write_index;
    case DAC_DATA_PORT: return give_component(dac);
    default: return ALL_BITS;
    }
}
