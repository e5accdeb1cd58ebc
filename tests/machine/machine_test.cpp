// The ground floor's facts held against the emulated card: after a mode set
// made as the program makes it, the palette registers, the DAC and the CRT
// controller read back through their ports hold what machine/ says. And the
// floor's colour matching, where the readers and the hosts rely on its
// rules rather than on one colour.
#include <gtest/gtest.h>

#include <cstdint>

#include "console/console.h"
#include "console/host.h"
#include "console/vga.h"
#include "console/video_bios.h"
#include "host/headless/headless_host.h"
#include "machine/colours.h"
#include "machine/text_mode.h"

namespace {

// Reads the input status port first, so that the next attribute-port write is taken as an index.
// The index goes out with ATTRIBUTE_PALETTE_SOURCE ORed in, and the value comes back on the
// separate data-read port.
uint8_t read_palette_register(uint8_t index)
{
    port_in(INPUT_STATUS_PORT);  // the next attribute write is an index
    port_out(ATTRIBUTE_PORT, index | ATTRIBUTE_PALETTE_SOURCE);
    return port_in(ATTRIBUTE_DATA_READ_PORT);
}

// The index must be written before the data port is read, since the read returns whichever
// register is selected.
uint8_t read_crtc(uint8_t index)
{
    port_out(CRTC_INDEX_PORT, index);
    return port_in(CRTC_DATA_PORT);
}

// Packs one DAC entry's RGB_CHANNELS levels in red, green, blue order, so it compares directly
// with ega_dac_levels and VGA_DAC_LEVELS.
rgb_colour read_dac_entry(uint8_t entry)
{
    uint8_t levels[RGB_CHANNELS] = {};
    read_dac_colours(entry, 1, levels);
    return {levels[0], levels[1], levels[2]};
}

// Everything a mode set puts back, put somewhere else first.
void disturb_the_card()
{
    // Level n of the block gets n wrapped into 0..DAC_LEVEL_MAX, so the later checks pass only if
    // the mode set rewrites these entries.
    uint8_t levels[EGA_COLOURS * RGB_CHANNELS];
    for (int level = 0; level < EGA_COLOURS * RGB_CHANNELS; ++level)
        levels[level] = static_cast<uint8_t>(level % (DAC_LEVEL_MAX + 1));
    set_dac_colours(0, EGA_COLOURS, levels);
    // Register i holds PALETTE_REGISTERS-1-i, which maps each colour to the opposite end.
    uint8_t reversed[PALETTE_REGISTERS];
    for (int index = 0; index < PALETTE_REGISTERS; ++index)
        reversed[index] = static_cast<uint8_t>(PALETTE_REGISTERS - 1 - index);
    set_palette_registers(reversed);
    // Narrow dots, EGA-height cells and a doubled row length are each checked below to be undone
    // by the mode set.
    set_character_dots(CHARACTER_DOTS_NARROW);
    set_cell_height(ROM_FONT_EGA_HEIGHT);
    set_row_length(2 * SCREEN_COLUMNS);
}

TEST(MachineFloor, AModeSetLeavesTheCardAsTheFloorDescribesIt)
{
    HeadlessHost host;
    attach_host(&host);
    struct Mode {
        int number;
        int rows;
        int cell_height;
    } modes[] = {{TEXT_MODE_80X25, ROWS_80X25, CELL_HEIGHT_80X25},
                 {TEXT_MODE_80X50, ROWS_80X50, CELL_HEIGHT_80X50}};
    for (const Mode& mode : modes) {
        // The reset comes before the disturbance, so the values set_text_mode must restore are the
        // ones disturb_the_card last wrote.
        reset_console();
        disturb_the_card();
        set_text_mode(mode.number);
        SCOPED_TRACE(mode.rows);

        for (int entry = 0; entry < EGA_COLOURS; ++entry)
            EXPECT_EQ(read_dac_entry(static_cast<uint8_t>(entry)), ega_dac_levels(entry))
                << "DAC entry " << entry;
        Display display = current_display();
        // Each colour is checked three ways: its palette register, the DAC levels of the entry
        // that register points to, and the colour the host's display reports.
        for (int colour = 0; colour < PC_COLOURS; ++colour) {
            uint8_t entry = read_palette_register(static_cast<uint8_t>(colour));
            EXPECT_EQ(entry, TEXT_MODE_PALETTE[colour]) << "palette register " << colour;
            EXPECT_EQ(read_dac_entry(entry), VGA_DAC_LEVELS[colour]) << "colour " << colour;
            EXPECT_EQ(display.colours[colour], VGA_COLOURS[colour]) << "colour " << colour;
        }

        // The CRTC offset counts two cells per unit, so 40 would mean 80 columns.
        EXPECT_EQ(read_crtc(CRTC_OFFSET) * 2, SCREEN_COLUMNS) << "cells a row";
        // The field holds the cell height minus one, so a field of 15 gives 16-line cells. The
        // number of rows follows from the visible scan lines divided by that height.
        int cell_height = (read_crtc(CRTC_MAXIMUM_SCAN_LINE) & MAXIMUM_SCAN_LINE_BITS) + 1;
        EXPECT_EQ(cell_height, mode.cell_height);
        EXPECT_EQ(VISIBLE_SCAN_LINES / cell_height, mode.rows);
        EXPECT_EQ(screen_rows(), mode.rows);
        EXPECT_EQ(character_dots(), CHARACTER_DOTS_WIDE);
        EXPECT_EQ(display.rows, mode.rows);
        EXPECT_EQ(display.row_cells, SCREEN_COLUMNS);
    }
    // Detached while host is still in scope.
    attach_host(nullptr);
}

// A tie goes to the lower colour number, and channels outside 0..255 are still matched. With blue
// at 0x55, black (0) and blue (1) are equally near, so 0 is chosen; green (2) beats cyan (3) the
// same way.
TEST(MachineFloor, NearestColourTakesTheLowerNumberOnATieAndAnyChannelValue)
{
    struct Case {
        const char* what;
        int32_t red, green, blue;
        uint8_t nearest;
    } cases[] = {
        {"halfway between black and blue", 0, 0, 0x55, 0},
        {"halfway between green and cyan", 0, 0xAA, 0x55, 2},
        {"dark yellow is brown's", 0xAA, 0xAA, 0x00, 6},
        {"exactly brown", 0xAA, 0x55, 0x00, 6},
        {"past the top, as a sequence may give", 1000, -50, -50, 12},
        {"below the bottom", -1000, -1000, -1000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearest_vga_colour(c.red, c.green, c.blue), c.nearest) << c.what;
}

// Entries 16 to 231 are 16+36r+6g+b over the levels 0, 0x5F, 0x87, 0xAF, 0xD7, 0xFF, so 130 is
// r=3, g=1, giving 0xAF, 0x5F. Greys start at 232 as 8 and step by 10, so 255 is 0xEE.
TEST(MachineFloor, The256ColourPaletteIsACubeThenGreys)
{
    struct Case {
        int entry;
        rgb_colour colour;
    } cases[] = {
        {16, {0x00, 0x00, 0x00}},  {17, {0x00, 0x00, 0x5F}},  {22, {0x00, 0x5F, 0x00}},
        {52, {0x5F, 0x00, 0x00}},  {130, {0xAF, 0x5F, 0x00}}, {231, {0xFF, 0xFF, 0xFF}},
        {232, {0x08, 0x08, 0x08}}, {255, {0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) EXPECT_EQ(xterm_colour(c.entry), c.colour) << c.entry;
}

}  // namespace
