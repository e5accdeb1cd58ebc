// The video BIOS's services for changing what text mode looks like: the
// palette, the fonts, the character width, the cell height, the row length
// and the panning. Each is the port writes and memory stores a DOS program
// (or the BIOS on its behalf) makes, so the card sees nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/text_mode.h"

// Scan lines a glyph can have in a character map; the EGA's 8x14 cells.
constexpr int MOST_FONT_HEIGHT = MOST_CELL_HEIGHT;
constexpr int ROM_FONT_EGA_HEIGHT = CELL_HEIGHT_EGA;

// DAC entries first.. from `levels`, three 6-bit levels (red, green, blue) an
// entry; and the same read back.
void set_dac_colours(uint8_t first, int count, const uint8_t* levels);
void read_dac_colours(uint8_t first, int count, uint8_t* levels);

// The sixteen palette registers (attribute colour to DAC entry).
void set_palette_registers(const uint8_t* entries);

// Glyphs first..first+count-1 of `height` scan lines each (one byte a line,
// bit 7 the leftmost dot; height bytes a glyph in `glyphs`) into character
// map 0-7 of plane 2, through the sequencer and the graphics controller;
// their text mode values are put back afterwards.
void load_font(int map, const uint8_t* glyphs, int height, int first, int count);

// The ROM font of `height` scan lines (8, 14 or 16) into character map 0,
// and the cell height to match, as the BIOS's font services do in text mode.
void load_rom_font(int height);

// Attribute bit 3 chooses map A when set and map B when clear; the same map
// for both gives one set of 256 characters.
void select_character_maps(int map_a, int map_b);

// 8 or 9 dots a character (sequencer clocking mode bit 0), and the width
// set now.
void set_character_dots(int dots);
int character_dots();

// Scan lines a character cell (CRTC maximum scan line), 1 to 32.
void set_cell_height(int lines);

// Cells from one row's start to the next in memory (CRTC offset, in words of
// two cells): an even count from 2 to 510.
void set_row_length(int cells);

// Moves the picture left by 0 to 7 dots (8 in 9-dot cells), within the
// character width set now (attribute controller 13h).
void set_pel_panning(int dots);
