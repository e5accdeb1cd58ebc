// The colour VGA in text mode: text memory, the CRT controller behind its
// index/data port pair, the attribute controller's mode control, and the
// input status port computed from the clock.
#include "console/vga.h"

#include <cstring>

#include "console/adapter.h"
#include "console/console.h"
#include "console/host.h"

namespace {

adapter_state state;

uint16_t read_display_start()
{
    return static_cast<uint16_t>(state.crtc_registers[CRTC_START_ADDRESS_HIGH] << 8 |
                                 state.crtc_registers[CRTC_START_ADDRESS_LOW]);
}

bool retrace_now()
{
    return current_host().now_microseconds() % FRAME_MICROSECONDS < RETRACE_MICROSECONDS;
}

void write_attribute_port(uint8_t value)
{
    if (!state.attribute_expects_data) {
        state.attribute_index = value & ATTRIBUTE_INDEX_MASK;
    } else {
        // Every register is stored; only the mode control's blink enable
        // (10h bit 3) changes what the display shows.
        state.attribute_registers[state.attribute_index] = value;
    }
    state.attribute_expects_data = !state.attribute_expects_data;
}

uint8_t read_input_status()
{
    state.attribute_expects_data = false;
    return retrace_now() ? INPUT_STATUS_RETRACE_BIT : 0;
}

}  // namespace

adapter_state& adapter() { return state; }

void load_text_mode_attributes()
{
    state.attribute_registers[ATTRIBUTE_MODE_CONTROL] = MODE_CONTROL_TEXT;
}

void reset_adapter()
{
    std::memset(&state, 0, sizeof state);
    state.rows = ROWS_80X25;
    state.cell_height = CELL_HEIGHT_80X25;
    state.cursor_shape = CURSOR_NORMAL;
    state.cursor_column = 1;
    state.cursor_row = 1;
    load_text_mode_attributes();
}

uint8_t* text_memory() { return state.memory; }

void port_out(uint16_t port, uint8_t value)
{
    current_host().port_written(port, value);
    switch (port) {
    case CRTC_INDEX_PORT: state.crtc_index = value; break;
    case CRTC_DATA_PORT:
        // Every register is stored; only the preset row scan (08h) and the
        // start address (0Ch, 0Dh) change what the display shows.
        state.crtc_registers[state.crtc_index] = value;
        break;
    case ATTRIBUTE_PORT: write_attribute_port(value); break;
    default: break;
    }
}

uint8_t port_in(uint16_t port)
{
    if (port == INPUT_STATUS_PORT) return read_input_status();
    if (port == CRTC_DATA_PORT) return state.crtc_registers[state.crtc_index];
    if (port == ATTRIBUTE_DATA_READ_PORT) return state.attribute_registers[state.attribute_index];
    return 0xFF;  // nothing answers on other ports
}

void set_display_start(uint16_t offset_in_cells)
{
    constexpr int BYTE_BITS = 8;
    constexpr uint16_t LOW_BYTE = 0xFF;
    port_out(CRTC_INDEX_PORT, CRTC_START_ADDRESS_LOW);
    port_out(CRTC_DATA_PORT, static_cast<uint8_t>(offset_in_cells & LOW_BYTE));
    port_out(CRTC_INDEX_PORT, CRTC_START_ADDRESS_HIGH);
    port_out(CRTC_DATA_PORT, static_cast<uint8_t>(offset_in_cells >> BYTE_BITS));
}

void set_blink_enabled(bool enabled)
{
    port_in(INPUT_STATUS_PORT);  // the next attribute write is an index
    port_out(ATTRIBUTE_PORT, ATTRIBUTE_MODE_CONTROL | ATTRIBUTE_PALETTE_SOURCE);
    uint8_t mode = port_in(ATTRIBUTE_DATA_READ_PORT);
    mode = enabled ? mode | MODE_CONTROL_BLINK_ENABLE : mode & ~MODE_CONTROL_BLINK_ENABLE;
    port_out(ATTRIBUTE_PORT, mode);
}

bool blink_enabled()
{
    return (state.attribute_registers[ATTRIBUTE_MODE_CONTROL] & MODE_CONTROL_BLINK_ENABLE) != 0;
}

void wait_retrace()
{
    // The host sleeps to the start of the next frame rather than spinning on
    // the status port. The frame drawn during the wait shows the registers as
    // they stand now.
    state.interrupts_masked = true;
    present_display();
    current_host().wait_for_retrace();
    state.interrupts_masked = false;
}

Display current_display()
{
    Display display;
    display.text_memory = state.memory;
    display.text_memory_bytes = TEXT_MEMORY_BYTES;
    display.display_start = read_display_start();
    display.preset_row_scan = state.crtc_registers[CRTC_PRESET_ROW_SCAN];
    display.rows = state.rows;
    display.cell_height = state.cell_height;
    display.cursor_shape = state.cursor_shape;
    display.cursor_column = state.cursor_column;
    display.cursor_row = state.cursor_row;
    display.blink_enabled = blink_enabled();
    return display;
}

void present_display() { current_host().present(current_display()); }

uint16_t crtc_display_start() { return read_display_start(); }
uint8_t crtc_preset_row_scan() { return state.crtc_registers[CRTC_PRESET_ROW_SCAN]; }
bool interrupts_masked() { return state.interrupts_masked; }
