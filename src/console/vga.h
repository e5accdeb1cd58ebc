// The colour VGA in text mode, as the program touches it: text memory and
// the graphics window at A000h, the CRT controller, the attribute
// controller, the DAC, the sequencer and the graphics controller behind
// their ports, and the input status port.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/colours.h"
#include "machine/text_mode.h"

// What hosts are shown; only they and tests need its members (console/host.h).
struct Display;

// The program's window onto display memory (segment B800h) starts at offset
// 0; the viewer's page is its first 32000 bytes.

constexpr uint16_t CRTC_INDEX_PORT = 0x3D4;
constexpr uint16_t CRTC_DATA_PORT = 0x3D5;
constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;
// The attribute controller: one port takes an index and then its data, in
// turn; reading the input status port makes the next write an index again.
constexpr uint16_t ATTRIBUTE_PORT = 0x3C0;
constexpr uint16_t ATTRIBUTE_DATA_READ_PORT = 0x3C1;
constexpr uint8_t ATTRIBUTE_INDEX_MASK = 0x1F;
constexpr uint8_t ATTRIBUTE_PALETTE_SOURCE = 0x20;  // keeps the screen on while indexing
constexpr uint8_t ATTRIBUTE_MODE_CONTROL = 0x10;
constexpr uint8_t MODE_CONTROL_BLINK_ENABLE = 0x08;
constexpr uint8_t MODE_CONTROL_LINE_GRAPHICS = 0x04;     // C0h-DFh repeat their 8th dot
constexpr uint8_t MODE_CONTROL_PALETTE_BITS_5_4 = 0x80;  // colour select gives DAC bits 5-4
// What a text mode set loads: line graphics and blink on.
constexpr uint8_t MODE_CONTROL_TEXT = 0x0C;
constexpr uint8_t ATTRIBUTE_OVERSCAN = 0x11;
constexpr uint8_t ATTRIBUTE_PLANE_ENABLE = 0x12;
constexpr uint8_t ATTRIBUTE_PEL_PANNING = 0x13;
constexpr uint8_t ATTRIBUTE_COLOUR_SELECT = 0x14;
constexpr int PALETTE_REGISTERS = PC_COLOURS;  // 00h-0Fh: attribute colour to DAC entry

// The DAC: 256 entries of red, green and blue, 6 bits each. An index is
// written to 3C8h (for writing) or 3C7h (for reading); then 3C9h takes or
// gives red, green and blue in turn, moving to the next entry after blue.
constexpr uint16_t DAC_PEL_MASK_PORT = 0x3C6;
constexpr uint16_t DAC_READ_INDEX_PORT = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
constexpr uint16_t DAC_DATA_PORT = 0x3C9;
constexpr int DAC_ENTRIES = 256;

// The sequencer and the graphics controller: index/data port pairs.
constexpr uint16_t SEQUENCER_INDEX_PORT = 0x3C4;
constexpr uint16_t SEQUENCER_DATA_PORT = 0x3C5;
constexpr uint8_t SEQUENCER_RESET = 0x00;
constexpr uint8_t SEQUENCER_CLOCKING_MODE = 0x01;
constexpr uint8_t CLOCKING_EIGHT_DOTS = 0x01;  // bit 0: 8-dot characters, else 9
constexpr uint8_t SEQUENCER_MAP_MASK = 0x02;   // planes a CPU write reaches
constexpr uint8_t SEQUENCER_CHARACTER_MAP_SELECT = 0x03;
constexpr uint8_t SEQUENCER_MEMORY_MODE = 0x04;
constexpr uint8_t MEMORY_MODE_SEQUENTIAL = 0x04;  // odd/even off
constexpr uint16_t GRAPHICS_INDEX_PORT = 0x3CE;
constexpr uint16_t GRAPHICS_DATA_PORT = 0x3CF;
constexpr uint8_t GRAPHICS_READ_MAP_SELECT = 0x04;
constexpr uint8_t GRAPHICS_MODE = 0x05;
constexpr uint8_t GRAPHICS_MODE_ODD_EVEN = 0x10;
constexpr uint8_t GRAPHICS_MISCELLANEOUS = 0x06;
constexpr uint8_t MISCELLANEOUS_MEMORY_MAP = 0x0C;  // bits 2-3: where the CPU sees memory
constexpr uint8_t MEMORY_MAP_A000_128K = 0x00;
constexpr uint8_t MEMORY_MAP_A000_64K = 0x04;
constexpr uint8_t MEMORY_MAP_B800 = 0x0C;

// The character generator: plane 2 holds eight character maps of 256
// glyphs, 32 bytes a glyph (one a scan line, bit 7 the leftmost dot).
constexpr int CHARACTER_MAPS = 8;
constexpr size_t GLYPH_BYTES = MOST_CELL_HEIGHT;
constexpr size_t CHARACTER_MAP_BYTES = 256 * GLYPH_BYTES;
constexpr uint8_t ATTRIBUTE_CHARACTER_SET_BIT = 0x08;  // chooses map A (1) or B (0)
// Where character map 0-7 starts in plane 2: maps 0-3 16 KiB apart from 0,
// maps 4-7 in the 8 KiB gaps between them.
size_t character_map_base(int map);

constexpr uint8_t CRTC_PRESET_ROW_SCAN = 0x08;
constexpr uint8_t PRESET_ROW_SCAN_LINES = 0x1F;
constexpr uint8_t PRESET_ROW_SCAN_BYTE_PANNING = 0x60;
constexpr int BYTE_PANNING_SHIFT = 5;
constexpr uint8_t CRTC_MAXIMUM_SCAN_LINE = 0x09;
constexpr uint8_t MAXIMUM_SCAN_LINE_BITS = 0x1F;  // cell height - 1
constexpr uint8_t CRTC_START_ADDRESS_HIGH = 0x0C;
constexpr uint8_t CRTC_START_ADDRESS_LOW = 0x0D;
constexpr uint8_t CRTC_OFFSET = 0x13;  // words a row, each two characters
constexpr uint8_t INPUT_STATUS_RETRACE_BIT = 0x08;

// One frame of the 70 Hz text modes, and how long the vertical retrace
// (bit 3 of the input status port) stays set at its start.
constexpr uint64_t FRAME_MICROSECONDS = 1000000 / 70;
constexpr uint64_t RETRACE_MICROSECONDS = 64;

// B800h:0000.
uint8_t* text_memory();

void port_out(uint16_t port, uint8_t value);
uint8_t port_in(uint16_t port);

// A byte written at or read from A000h:offset, the graphics window. It is
// there only while the graphics controller maps memory at A000h; the
// sequencer's map mask and memory mode and the graphics controller's read
// map decide which planes it reaches, as on the card.
void write_graphics_window(uint16_t offset, uint8_t value);
uint8_t read_graphics_window(uint16_t offset);
// Bytes to the window from `offset` on, as a far copy would store them.
void copy_to_graphics_window(uint16_t offset, const uint8_t* bytes, size_t count);

// Low byte to register 0Dh, then high byte to register 0Ch. No retrace wait.
void set_display_start(uint16_t offset_in_cells);

// Attribute bit 7 blinks the character (on) or brightens the background
// (off). Written to the attribute controller's mode control register, other
// bits kept; a text mode set turns blink on again.
void set_blink_enabled(bool enabled);
bool blink_enabled();

// Masks interrupts, waits while the retrace bit is set, then until it is set
// again; returns at the start of the next retrace.
void wait_retrace();

// The adapter's state as a Display, for hosts and tests.
Display current_display();

// Register values, for tests and hosts.
uint16_t crtc_display_start();
uint8_t crtc_preset_row_scan();
bool interrupts_masked();
