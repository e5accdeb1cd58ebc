// The colour VGA in text mode: the one dispatch of its ports to the units
// (console/vga/), text memory, and the input status port computed from the
// clock.
#include "console/vga.h"

#include <cstring>

#include "console/adapter.h"
#include "console/cursor_shape.h"
#include "console/host.h"

namespace {

// The one adapter state that every function here reads and writes, reached from outside through
// adapter().
adapter_state state;

uint16_t read_display_start()
{
    return static_cast<uint16_t>(state.crtc.registers[CRTC_START_ADDRESS_HIGH] << 8 |
                                 state.crtc.registers[CRTC_START_ADDRESS_LOW]);
}

bool retrace_now()
{
    // The retrace bit is set for the first 64 us of each 14285 us frame by the host clock: at
    // 14300 us the remainder is 15, so retrace is on; at 14400 it is 115, so it is off.
    return current_host().now_microseconds() % FRAME_MICROSECONDS < RETRACE_MICROSECONDS;
}

uint8_t read_input_status()
{
    // Reading the status port makes the next attribute port write an index, as on the card.
    state.attribute.expects_data = false;
    return retrace_now() ? INPUT_STATUS_RETRACE_BIT : 0;
}

// Index writes keep only their low bits, so with register counts that are powers of two the data
// ports stay within their arrays.
constexpr uint8_t SEQUENCER_INDEX_MASK = SEQUENCER_REGISTERS - 1;
constexpr uint8_t GRAPHICS_INDEX_MASK = GRAPHICS_REGISTERS - 1;

bool is_dac_port(uint16_t port) { return port >= DAC_PEL_MASK_PORT && port <= DAC_DATA_PORT; }

}  // namespace

adapter_state& adapter() { return state; }

void load_text_mode_registers(int cell_height)
{
    crtc_reset(state.crtc, cell_height);
    attribute_reset(state.attribute);
    dac_reset(state.dac);
    sequencer_reset(state.sequencer);
    graphics_reset(state.graphics);
    character_generator_reset(state);
    // Counts changes to how the card draws; writes to the DAC data, attribute and sequencer data
    // ports bump it too.
    ++state.card_changes;
}

void reset_adapter()
{
    // Everything, text memory included, is zeroed first; the register units then load their
    // text-mode values over it.
    std::memset(&state, 0, sizeof state);
    state.rows = ROWS_80X25;
    state.cursor_shape = CURSOR_NORMAL;
    state.cursor_column = 1;
    state.cursor_row = 1;
    load_text_mode_registers(CELL_HEIGHT_80X25);
}

uint8_t* text_memory() { return state.memory; }

void port_out(uint16_t port, uint8_t value)
{
    // The host sees every write, including writes to ports that nothing here answers.
    current_host().port_written(port, value);
    if (is_dac_port(port)) {
        dac_port_write(state.dac, port, value);
        // Only data writes bump the change count; mask and index writes do not.
        if (port == DAC_DATA_PORT) ++state.card_changes;
        return;
    }
    switch (port) {
    case CRTC_INDEX_PORT: state.crtc.index = value; break;
    case CRTC_DATA_PORT: state.crtc.registers[state.crtc.index] = value; break;
    case ATTRIBUTE_PORT:
        attribute_port_write(state.attribute, value);
        ++state.card_changes;
        break;
    case SEQUENCER_INDEX_PORT: state.sequencer.index = value & SEQUENCER_INDEX_MASK; break;
    case SEQUENCER_DATA_PORT:
        state.sequencer.registers[state.sequencer.index] = value;
        ++state.card_changes;
        break;
    case GRAPHICS_INDEX_PORT: state.graphics.index = value & GRAPHICS_INDEX_MASK; break;
    case GRAPHICS_DATA_PORT: state.graphics.registers[state.graphics.index] = value; break;
    default: break;
    }
}

uint8_t port_in(uint16_t port)
{
    if (is_dac_port(port)) return dac_port_read(state.dac, port);
    switch (port) {
    case INPUT_STATUS_PORT: return read_input_status();
    case CRTC_INDEX_PORT: return state.crtc.index;
    case CRTC_DATA_PORT: return state.crtc.registers[state.crtc.index];
    case ATTRIBUTE_DATA_READ_PORT: return attribute_port_read(state.attribute);
    case SEQUENCER_INDEX_PORT: return state.sequencer.index;
    case SEQUENCER_DATA_PORT: return state.sequencer.registers[state.sequencer.index];
    case GRAPHICS_INDEX_PORT: return state.graphics.index;
    case GRAPHICS_DATA_PORT: return state.graphics.registers[state.graphics.index];
    default: return 0xFF;  // nothing answers on other ports
    }
}

void set_display_start(uint16_t offset_in_cells)
{
    constexpr int BYTE_BITS = 8;
    constexpr uint16_t LOW_BYTE = 0xFF;
    port_out(CRTC_INDEX_PORT, CRTC_START_ADDRESS_LOW);
    // Offset 0x1234 sends 34h to register 0Dh, then 12h to 0Ch; each index write must come before
    // its data.
    port_out(CRTC_DATA_PORT, static_cast<uint8_t>(offset_in_cells & LOW_BYTE));
    port_out(CRTC_INDEX_PORT, CRTC_START_ADDRESS_HIGH);
    port_out(CRTC_DATA_PORT, static_cast<uint8_t>(offset_in_cells >> BYTE_BITS));
}

void set_blink_enabled(bool enabled)
{
    port_in(INPUT_STATUS_PORT);  // the next attribute write is an index
    // Index 10h with the palette source bit set, so the screen stays on while indexing.
    port_out(ATTRIBUTE_PORT, ATTRIBUTE_MODE_CONTROL | ATTRIBUTE_PALETTE_SOURCE);
    uint8_t mode = port_in(ATTRIBUTE_DATA_READ_PORT);
    mode = enabled ? mode | MODE_CONTROL_BLINK_ENABLE : mode & ~MODE_CONTROL_BLINK_ENABLE;
    // This second write lands as data, because reading the status port above reset the index/data
    // turn.
    port_out(ATTRIBUTE_PORT, mode);
}

bool blink_enabled()
{
    return (state.attribute.registers[ATTRIBUTE_MODE_CONTROL] & MODE_CONTROL_BLINK_ENABLE) != 0;
}

void wait_retrace()
{
    // The host sleeps to the start of the next frame rather than spinning on
    // the status port. The frame drawn during the wait shows the registers as
    // they stand now.
    state.interrupts_masked = true;
    // interrupts_masked() reports true while the host presents and waits.
    present_display();
    current_host().wait_for_retrace();
    state.interrupts_masked = false;
}

Display current_display()
{
    Display display;
    display.text_memory = state.memory;
    display.text_memory_bytes = TEXT_MEMORY_BYTES;
    // The start address comes from CRTC registers 0Ch and 0Dh, high byte first.
    display.display_start = read_display_start();
    display.cursor_shape = state.cursor_shape;
    display.cursor_column = state.cursor_column;
    display.cursor_row = state.cursor_row;
    display.blink_enabled = blink_enabled();
    fill_card_output(state, display);
    return display;
}

void present_display() { current_host().present(current_display()); }

uint16_t crtc_display_start() { return read_display_start(); }
uint8_t crtc_preset_row_scan() { return state.crtc.registers[CRTC_PRESET_ROW_SCAN]; }
bool interrupts_masked() { return state.interrupts_masked; }
