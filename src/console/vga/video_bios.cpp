// The video BIOS's text-mode services, as the port writes they make.
#include "console/video_bios.h"

#include "console/adapter.h"
#include "console/vga.h"

namespace {

// The reset register takes 0x01 to hold the sequencer in reset and 0x03 to let it run; map mask,
// memory mode and clocking changes below are each made between the two.
constexpr uint8_t SYNCHRONOUS_RESET = 0x01;
constexpr uint8_t RUNNING = 0x03;
constexpr uint8_t FONT_PLANE_ONLY = 0x04;
constexpr uint8_t SEQUENTIAL_EXTENDED = 0x06;  // odd/even off, more than 64 KiB
constexpr uint8_t TEXT_PLANES = 0x03;
constexpr uint8_t TEXT_MEMORY_MODE = 0x02;
constexpr uint8_t READ_FONT_PLANE = 0x02;
constexpr uint8_t TEXT_GRAPHICS_MODE = GRAPHICS_MODE_ODD_EVEN;
constexpr uint8_t TEXT_MISCELLANEOUS = MEMORY_MAP_B800 | 0x02;
// set_cell_height keeps bits 7-5 of the maximum scan line, among them bit 6 (line compare bit 9),
// and puts lines - 1 in bits 4-0.
constexpr uint8_t CELL_HEIGHT_KEPT_BITS = 0xE0;
constexpr uint8_t NO_PANNING_9_DOTS = 0x08;
constexpr int MAP_LOW_BITS = 0x03;
constexpr int MAP_HIGH_BIT = 0x04;

void write_indexed(uint16_t index_port, uint8_t index, uint8_t value)
{
    port_out(index_port, index);
    port_out(static_cast<uint16_t>(index_port + 1), value);
}

uint8_t read_indexed(uint16_t index_port, uint8_t index)
{
    port_out(index_port, index);
    return port_in(static_cast<uint16_t>(index_port + 1));
}

// Plane 2 alone, in plain order, seen at A000h: where the fonts are kept.
void open_font_plane()
{
    write_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_RESET, SYNCHRONOUS_RESET);
    write_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_MAP_MASK, FONT_PLANE_ONLY);
    // With odd/even writes off and only plane 2 in the map mask, write_graphics_window stores each
    // byte at its own offset in plane 2 rather than folding the offset to even.
    write_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_MEMORY_MODE, SEQUENTIAL_EXTENDED);
    write_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_RESET, RUNNING);
    write_indexed(GRAPHICS_INDEX_PORT, GRAPHICS_READ_MAP_SELECT, READ_FONT_PLANE);
    // Mode 0 turns odd/even reads off, so reads at A000h come from plane 2, the read map select's
    // plane, at the plain offset.
    write_indexed(GRAPHICS_INDEX_PORT, GRAPHICS_MODE, 0);
    write_indexed(GRAPHICS_INDEX_PORT, GRAPHICS_MISCELLANEOUS, MEMORY_MAP_A000_64K);
}

// Planes 0 and 1 in odd/even order at B800h again, as text mode has them.
void close_font_plane()
{
    // Fixed text mode values, the same ones sequencer_reset and graphics_reset load; nothing set
    // before open_font_plane is kept.
    write_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_RESET, SYNCHRONOUS_RESET);
    write_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_MAP_MASK, TEXT_PLANES);
    write_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_MEMORY_MODE, TEXT_MEMORY_MODE);
    write_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_RESET, RUNNING);
    write_indexed(GRAPHICS_INDEX_PORT, GRAPHICS_READ_MAP_SELECT, 0);
    write_indexed(GRAPHICS_INDEX_PORT, GRAPHICS_MODE, TEXT_GRAPHICS_MODE);
    write_indexed(GRAPHICS_INDEX_PORT, GRAPHICS_MISCELLANEOUS, TEXT_MISCELLANEOUS);
}

// Bits 5, 3, 2 of the character map select name map A; bits 4, 1, 0 map B.
uint8_t map_select_bits(int map_a, int map_b)
{
    // Example: map A 5 and map B 6 give 0x20 | 0x04 | 0x10 | 0x02 = 0x36, which selected_map reads
    // back as 5 and 6.
    return static_cast<uint8_t>((map_a & MAP_HIGH_BIT) << 3 | (map_a & MAP_LOW_BITS) << 2 |
                                (map_b & MAP_HIGH_BIT) << 2 | (map_b & MAP_LOW_BITS));
}

}  // namespace

// Writing the index restarts at red; each three data writes store one entry and move to the next,
// so levels holds count * 3 bytes.
void set_dac_colours(uint8_t first, int count, const uint8_t* levels)
{
    port_out(DAC_WRITE_INDEX_PORT, first);
    for (int level = 0; level < count * 3; ++level) port_out(DAC_DATA_PORT, levels[level]);
}

void read_dac_colours(uint8_t first, int count, uint8_t* levels)
{
    port_out(DAC_READ_INDEX_PORT, first);
    for (int level = 0; level < count * 3; ++level) levels[level] = port_in(DAC_DATA_PORT);
}

void set_palette_registers(const uint8_t* entries)
{
    port_in(INPUT_STATUS_PORT);  // the next attribute write is an index
    for (uint8_t index = 0; index < PALETTE_REGISTERS; ++index) {
        // Indexes 0-15 go without the palette source bit, so the screen shows the overscan colour
        // until the last write.
        port_out(ATTRIBUTE_PORT, index);
        port_out(ATTRIBUTE_PORT, entries[index]);
    }
    port_out(ATTRIBUTE_PORT, ATTRIBUTE_PALETTE_SOURCE);  // the screen on again
}

// Glyphs sit height bytes apart in the source but land in 32-byte slots: map 1, character 65,
// height 16 goes to 0x4000 + 65 * 32 = 0x4820, the slot's other 16 bytes untouched; each store
// clears the map's ROM mark through note_font_write.
void load_font(int map, const uint8_t* glyphs, int height, int first, int count)
{
    open_font_plane();
    size_t base = character_map_base(map);
    for (int character = first; character < first + count; ++character) {
        auto offset = static_cast<uint16_t>(base + static_cast<size_t>(character) * GLYPH_BYTES);
        copy_to_graphics_window(offset, glyphs, static_cast<size_t>(height));
        glyphs += height;
    }
    close_font_plane();
}

void load_rom_font(int height)
{
    // The card here carries no ROM bits: the map is marked as holding the
    // ROM font, which the hosts draw at the cell height.
    adapter_state& state = adapter();
    // The reset clears map 0 and marks it ROM without going through write_graphics_window, so
    // card_changes is bumped here for the hosts.
    character_generator_reset(state);
    ++state.card_changes;
    select_character_maps(0, 0);
    set_cell_height(height);
}

void select_character_maps(int map_a, int map_b)
{
    write_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_CHARACTER_MAP_SELECT,
                  map_select_bits(map_a, map_b));
}

void set_character_dots(int dots)
{
    uint8_t clocking = read_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_CLOCKING_MODE);
    clocking = dots == CHARACTER_DOTS_NARROW ? clocking | CLOCKING_EIGHT_DOTS
                                             : clocking & ~CLOCKING_EIGHT_DOTS;
    write_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_RESET, SYNCHRONOUS_RESET);
    write_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_CLOCKING_MODE, clocking);
    write_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_RESET, RUNNING);
}

int character_dots()
{
    uint8_t clocking = read_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_CLOCKING_MODE);
    return (clocking & CLOCKING_EIGHT_DOTS) != 0 ? CHARACTER_DOTS_NARROW : CHARACTER_DOTS_WIDE;
}

void set_cell_height(int lines)
{
    // Example: register 0x4F and 8 lines: kept 0x40, written 0x47.
    uint8_t kept = read_indexed(CRTC_INDEX_PORT, CRTC_MAXIMUM_SCAN_LINE) & CELL_HEIGHT_KEPT_BITS;
    write_indexed(CRTC_INDEX_PORT, CRTC_MAXIMUM_SCAN_LINE,
                  static_cast<uint8_t>(kept | (lines - 1)));
}

void set_row_length(int cells)
{
    // 80 cells write 40 words, which fill_card_output doubles back to 80; an odd count loses its
    // last cell.
    write_indexed(CRTC_INDEX_PORT, CRTC_OFFSET, static_cast<uint8_t>(cells / 2));
}

void set_pel_panning(int dots)
{
    bool nine = character_dots() == CHARACTER_DOTS_WIDE;
    // 9-dot cells count one higher with 8 for none: 0 dots writes 8, 3 dots writes 2, which
    // pel_panning_dots turns back into 3.
    uint8_t value = static_cast<uint8_t>(nine ? (dots == 0 ? NO_PANNING_9_DOTS : dots - 1) : dots);
    port_in(INPUT_STATUS_PORT);
    port_out(ATTRIBUTE_PORT, ATTRIBUTE_PEL_PANNING | ATTRIBUTE_PALETTE_SOURCE);
    port_out(ATTRIBUTE_PORT, value);
}
