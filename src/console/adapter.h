// State of the emulated colour VGA shared by the console modules. Not for the
// program: it goes through vga.h and console.h.
#pragma once

#include <cstdint>

#include "console/vga.h"

struct adapter_state {
    uint8_t memory[TEXT_MEMORY_BYTES];
    uint8_t crtc_index;
    uint8_t crtc_registers[256];
    bool attribute_expects_data;  // the attribute port's index/data flip-flop
    uint8_t attribute_index;
    uint8_t attribute_registers[ATTRIBUTE_INDEX_MASK + 1];
    bool interrupts_masked;
    int rows;
    int cell_height;
    int cursor_shape;
    int cursor_column;  // from 1
    int cursor_row;     // from 1
};

adapter_state& adapter();
void reset_adapter();
// The attribute controller as a text mode set leaves it.
void load_text_mode_attributes();
// Hand the current state to the host at a frame point.
void present_display();
