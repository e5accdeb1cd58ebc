// What the card's registers make of the picture, worked out for the hosts
// at each frame point: the sixteen colours through the palette registers
// and the DAC, the character sets, the cell's scan lines, the row length
// in memory and the panning.
#include "console/adapter.h"
#include "console/host.h"

namespace {

constexpr uint8_t PANNING_BITS = 0x0F;
constexpr uint8_t NO_PANNING_9_DOTS = 0x08;
constexpr int MOST_PANNING_8_DOTS = 7;

DisplayColour dac_colour(const dac_unit& dac, uint8_t entry)
{
    const uint8_t* levels = dac.colours[entry & dac.pel_mask];
    return dac_levels_to_8_bits({levels[0], levels[1], levels[2]});
}

void fill_colours(const adapter_state& state, Display& display)
{
    // While the palette is being loaded the screen shows the overscan colour.
    for (int colour = 0; colour < DISPLAY_COLOURS; ++colour) {
        uint8_t entry = state.attribute.palette_source
                            ? attribute_dac_index(state.attribute, static_cast<uint8_t>(colour))
                            : state.attribute.registers[ATTRIBUTE_OVERSCAN];
        display.colours[colour] = dac_colour(state.dac, entry);
    }
}

// Attribute 13h counts dots in 8-dot cells; in 9-dot cells 8 means none
// and 0-7 one to eight.
int pel_panning_dots(uint8_t value, int dots)
{
    value &= PANNING_BITS;
    if (dots == CHARACTER_DOTS_NARROW) return value <= MOST_PANNING_8_DOTS ? value : 0;
    return value < NO_PANNING_9_DOTS ? value + 1 : 0;
}

}  // namespace

void fill_card_output(const adapter_state& state, Display& display)
{
    const uint8_t* crtc = state.crtc.registers;
    display.cell_height = (crtc[CRTC_MAXIMUM_SCAN_LINE] & MAXIMUM_SCAN_LINE_BITS) + 1;
    display.rows = VISIBLE_SCAN_LINES / display.cell_height;
    uint8_t preset = crtc[CRTC_PRESET_ROW_SCAN];
    display.preset_row_scan = preset & PRESET_ROW_SCAN_LINES;
    // Byte panning starts the picture whole characters further on.
    display.display_start = static_cast<uint16_t>(
        display.display_start + ((preset & PRESET_ROW_SCAN_BYTE_PANNING) >> BYTE_PANNING_SHIFT));
    display.row_cells = crtc[CRTC_OFFSET] * 2;
    fill_colours(state, display);
    fill_font_output(state, display);
    display.pel_panning =
        pel_panning_dots(state.attribute.registers[ATTRIBUTE_PEL_PANNING], display.dots);
    display.card_changes = state.card_changes;
}
