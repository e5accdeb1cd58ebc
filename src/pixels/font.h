// The VGA's character generator: 256 glyphs of 8 dots a scan line, taken
// from the IBM fonts Debian packages (never copied into the project: they
// are rasterised where the program runs).
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "machine/text_mode.h"

constexpr int FONT_GLYPHS = 256;
// A picture's own font may hold two sets of 256, attribute bit 3 picking
// the set, and glyphs of up to 32 lines, as the card's character generator.
constexpr int FONT_MAX_GLYPHS = 512;
constexpr int FONT_MAX_HEIGHT = MOST_CELL_HEIGHT;
constexpr int FONT_HEIGHT_25_ROWS = CELL_HEIGHT_80X25;  // 80x25: 8x16 cells
constexpr int FONT_HEIGHT_EGA = CELL_HEIGHT_EGA;        // the EGA's 8x14 cells
constexpr int FONT_HEIGHT_50_ROWS = CELL_HEIGHT_80X50;  // 80x50: 8x8 cells

struct vga_font {
    int height = FONT_HEIGHT_25_ROWS;  // scan lines per glyph: 16 or 8 for the card's own
    int glyphs = FONT_GLYPHS;          // 256, or 512 for a picture's font of two sets
    uint8_t rows[FONT_MAX_GLYPHS][FONT_MAX_HEIGHT] = {};  // a byte a scan line, bit 7 leftmost
};

// A font of `count` glyphs (256, or up to 512 for two sets) from glyph
// bytes: `height` lines a glyph, glyph c at c x `stride` (as a character map
// keeps them, 32 apart, or packed). Glyphs past `count` are blank.
void font_from_glyphs(const uint8_t* glyphs, int count, int height, size_t stride,
                      vga_font& font);

// Where a font of `height` scan lines is found, and which Debian package
// brings it.
struct vga_font_source {
    const char* file_name;  // e.g. "Px_IBM_VGA8.ttf"
    const char* family;     // its fontconfig family
    const char* package;    // the Debian package to install when it is missing
};
// The source for height 16, 14 or 8; nullptr for any other height.
const vga_font_source* vga_font_source_for(int height);

// The path of the font file: the packages' folder first (a plain stat, so
// that a short-lived process does not pay for fontconfig's start), then
// fontconfig. Empty when neither has it.
std::string find_vga_font_file(const vga_font_source& source);

// Rasterises the VGA font (height 16: Px_IBM_VGA8.ttf from fonts-pc; 14:
// Px_IBM_EGA8.ttf from fonts-pc; height 8: Px_IBM_BIOS.ttf from
// fonts-pc-extra) with FreeType; false + one-line problem
// naming the package when the font is missing.
bool load_vga_font(int height, vga_font& font, std::string& problem);

// Characters whose glyphs are wanted.
using glyph_set = std::bitset<FONT_GLYPHS>;
const glyph_set ALL_GLYPHS = glyph_set().set();

// As load_vga_font, but only the glyphs in `wanted`; the others are left
// empty. A picture uses a few dozen characters, and for a single small
// picture rasterising all 256 would be most of the work.
bool load_vga_font_glyphs(int height, const glyph_set& wanted, vga_font& font,
                          std::string& problem);

// The same from a given source: its file found as find_vga_font_file finds it.
bool load_vga_font_from(const vga_font_source& source, int height, const glyph_set& wanted,
                        vga_font& font, std::string& problem);

// The same from a given font file, at `height` pixels, each byte 00h-FFh
// drawn as the glyph of its code-page-437 character.
bool load_vga_font_file(const std::string& path, int height, const glyph_set& wanted,
                        vga_font& font, std::string& problem);
