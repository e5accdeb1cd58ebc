// Display memory's four planes as the CPU reaches them through the graphics
// window at A000h, and the character generator that draws text from plane 2.
//
// A DOS program loads a font as the BIOS does: the sequencer writes plane 2
// only, in sequential order (odd/even off), and the graphics controller
// maps memory at A000h; the glyphs are then copied to A000h:map base +
// character x 32; finally the text mode values go back.
#include "console/adapter.h"
#include "console/host.h"

#include <cstring>

namespace {

constexpr int FONT_PLANE = 2;
constexpr int UNUSED_PLANE = 3;
constexpr uint8_t PLANE_BITS = 0x03;
constexpr uint8_t ALL_BITS = 0xFF;
constexpr uint8_t MAP_LOW_BITS = 0x03;
constexpr int MAP_B_HIGH_BIT = 4;  // character map select bit 4: map B bit 2
constexpr int MAP_A_LOW_SHIFT = 2;
constexpr int MAP_A_HIGH_BIT = 5;
constexpr int MAP_HIGH_SHIFT = 2;
// Maps 0-3 lie 16 KiB apart from 0; maps 4-7 in the 8 KiB gaps between them.
constexpr size_t MAP_STRIDE = 0x4000;
constexpr int FIRST_UPPER_MAP = 4;

bool graphics_window_open(const adapter_state& state)
{
    uint8_t map = state.graphics.registers[GRAPHICS_MISCELLANEOUS] & MISCELLANEOUS_MEMORY_MAP;
    return map == MEMORY_MAP_A000_128K || map == MEMORY_MAP_A000_64K;
}

// A plane's byte. Planes 0 and 1 keep their even addresses in the
// interleaved text memory the program sees at B800h.
uint8_t& plane_byte(adapter_state& state, int plane, uint16_t address)
{
    if (plane == FONT_PLANE) return state.font_plane[address];
    if (plane == UNUSED_PLANE) return state.plane_3[address];
    if (address % 2 != 0) return state.odd_plane_bytes[plane][address / 2];
    return state.memory[address + plane];
}

bool odd_even_writes(const adapter_state& state)
{
    return (state.sequencer.registers[SEQUENCER_MEMORY_MODE] & MEMORY_MODE_SEQUENTIAL) == 0;
}

bool odd_even_reads(const adapter_state& state)
{
    return (state.graphics.registers[GRAPHICS_MODE] & GRAPHICS_MODE_ODD_EVEN) != 0;
}

// A write over a map that held the ROM font makes it a font of its own.
void note_font_write(adapter_state& state, uint16_t address)
{
    for (int map = 0; map < CHARACTER_MAPS; ++map) {
        size_t base = character_map_base(map);
        if (address >= base && address < base + CHARACTER_MAP_BYTES)
            state.rom_font_map[map] = false;
    }
    ++state.card_changes;
}

// Bits 5, 3, 2 of the character map select name map A (attribute bit 3 set);
// bits 4, 1, 0 map B.
int selected_map(uint8_t select, bool map_a)
{
    if (map_a)
        return ((select >> MAP_A_HIGH_BIT) & 1) << MAP_HIGH_SHIFT |
               ((select >> MAP_A_LOW_SHIFT) & MAP_LOW_BITS);
    return ((select >> MAP_B_HIGH_BIT) & 1) << MAP_HIGH_SHIFT | (select & MAP_LOW_BITS);
}

const uint8_t* map_font(const adapter_state& state, int map)
{
    return state.rom_font_map[map] ? nullptr : state.font_plane + character_map_base(map);
}

}  // namespace

size_t character_map_base(int map)
{
    return map < FIRST_UPPER_MAP ? map * MAP_STRIDE
                                 : (map - FIRST_UPPER_MAP) * MAP_STRIDE + CHARACTER_MAP_BYTES;
}

void character_generator_reset(adapter_state& state)
{
    // The BIOS loads the ROM font into map 0; the other maps keep what they
    // held, as the card's memory does.
    std::memset(state.font_plane, 0, CHARACTER_MAP_BYTES);
    state.rom_font_map[0] = true;
}

void write_graphics_window(uint16_t offset, uint8_t value)
{
    adapter_state& state = adapter();
    if (!graphics_window_open(state)) return;
    uint8_t planes = state.sequencer.registers[SEQUENCER_MAP_MASK];
    bool odd_even = odd_even_writes(state);
    for (int plane = 0; plane < 4; ++plane) {
        if ((planes & (1 << plane)) == 0) continue;
        if (odd_even && (plane & 1) != (offset & 1)) continue;
        uint16_t address = odd_even ? static_cast<uint16_t>(offset & ~1) : offset;
        plane_byte(state, plane, address) = value;
        if (plane == FONT_PLANE) note_font_write(state, address);
    }
}

uint8_t read_graphics_window(uint16_t offset)
{
    adapter_state& state = adapter();
    if (!graphics_window_open(state)) return ALL_BITS;
    int plane = state.graphics.registers[GRAPHICS_READ_MAP_SELECT] & PLANE_BITS;
    uint16_t address = offset;
    if (odd_even_reads(state)) {
        plane = (plane & 2) | (offset & 1);
        address = static_cast<uint16_t>(offset & ~1);
    }
    return plane_byte(state, plane, address);
}

void copy_to_graphics_window(uint16_t offset, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        write_graphics_window(static_cast<uint16_t>(offset + i), bytes[i]);
}

void fill_font_output(const adapter_state& state, Display& display)
{
    uint8_t select = state.sequencer.registers[SEQUENCER_CHARACTER_MAP_SELECT];
    display.font[0] = map_font(state, selected_map(select, false));
    display.font[1] = map_font(state, selected_map(select, true));
    const uint8_t* registers = state.attribute.registers;
    display.dots =
        (state.sequencer.registers[SEQUENCER_CLOCKING_MODE] & CLOCKING_EIGHT_DOTS) != 0 ? 8 : 9;
    display.line_graphics = (registers[ATTRIBUTE_MODE_CONTROL] & MODE_CONTROL_LINE_GRAPHICS) != 0;
}
