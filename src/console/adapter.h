// State of the emulated colour VGA shared by the console modules. Not for the
// program: it goes through vga.h and console.h.
//
// The card is split by unit, each with its registers in a sub-record and a
// reset to what a text mode set loads (console/vga/): the CRT controller,
// the attribute controller, the DAC, the sequencer and the graphics
// controller, and the display memory's four planes.
#pragma once

#include <cstdint>

#include "console/vga.h"

constexpr int CRTC_REGISTERS = 256;
constexpr int SEQUENCER_REGISTERS = 8;
constexpr int GRAPHICS_REGISTERS = 16;
constexpr int ATTRIBUTE_REGISTERS = ATTRIBUTE_INDEX_MASK + 1;
constexpr int COLOUR_CHANNELS = RGB_CHANNELS;  // red, green, blue
constexpr size_t PLANE_BYTES = 0x10000;

struct crtc_unit {
    uint8_t index;
    uint8_t registers[CRTC_REGISTERS];
};

struct attribute_unit {
    bool expects_data;  // the port's index/data flip-flop
    uint8_t index;
    bool palette_source;  // index bit 5: the screen shows (true) or the palette is being loaded
    uint8_t registers[ATTRIBUTE_REGISTERS];
};

struct dac_unit {
    uint8_t colours[DAC_ENTRIES][COLOUR_CHANNELS];  // 6 bits each
    uint8_t write_index;
    uint8_t read_index;
    uint8_t component;  // which of red, green, blue the data port takes next
    uint8_t written[COLOUR_CHANNELS];
    bool reading;  // the last index set was the read index
    uint8_t pel_mask;
};

struct sequencer_unit {
    uint8_t index;
    uint8_t registers[SEQUENCER_REGISTERS];
};

struct graphics_unit {
    uint8_t index;
    uint8_t registers[GRAPHICS_REGISTERS];
};

struct adapter_state {
    // Planes 0 and 1 at their even addresses, interleaved: the characters
    // and attributes as the CPU sees them at B800h in odd/even mode.
    uint8_t memory[TEXT_MEMORY_BYTES];
    // Planes 0 and 1 at their odd addresses, which text mode never shows.
    uint8_t odd_plane_bytes[2][PLANE_BYTES / 2];
    // Plane 2 holds the character generator's fonts; plane 3 is unused in
    // text mode but kept as written.
    uint8_t font_plane[PLANE_BYTES];
    uint8_t plane_3[PLANE_BYTES];
    // The character maps of plane 2 that still hold the ROM font a mode set
    // loaded (the hosts draw it; this card carries no ROM bits).
    bool rom_font_map[CHARACTER_MAPS];
    crtc_unit crtc;
    attribute_unit attribute;
    dac_unit dac;
    sequencer_unit sequencer;
    graphics_unit graphics;
    uint32_t card_changes;  // palette, font and clocking writes so far
    bool interrupts_masked;
    int rows;
    int cursor_shape;
    int cursor_column;  // from 1
    int cursor_row;     // from 1
};

adapter_state& adapter();
void reset_adapter();
// The registers of every unit as a BIOS text mode set leaves them, with a
// ROM font of `cell_height` scan lines (16 for 80x25, 8 for 80x50).
void load_text_mode_registers(int cell_height);
// Hand the current state to the host at a frame point.
void present_display();

// Each unit's ports and its part of the Display (console/vga/*.cpp).
void crtc_reset(crtc_unit& crtc, int cell_height);
void attribute_reset(attribute_unit& attribute);
void attribute_port_write(attribute_unit& attribute, uint8_t value);
uint8_t attribute_port_read(const attribute_unit& attribute);
// The DAC entry an attribute colour (0-15) shows.
uint8_t attribute_dac_index(const attribute_unit& attribute, uint8_t colour);
void dac_reset(dac_unit& dac);
void dac_port_write(dac_unit& dac, uint16_t port, uint8_t value);
uint8_t dac_port_read(dac_unit& dac, uint16_t port);
void sequencer_reset(sequencer_unit& sequencer);
void graphics_reset(graphics_unit& graphics);
void character_generator_reset(adapter_state& state);
void fill_font_output(const adapter_state& state, Display& display);
// Everything the registers make of the picture: colours, fonts, dots,
// cell height, row length and panning.
void fill_card_output(const adapter_state& state, Display& display);
