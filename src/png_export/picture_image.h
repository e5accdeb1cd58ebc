// One picture file into the image the export writes: read and interpreted
// as the viewer does, in the exact reading into a page of 200 rows, or in
// the modern one whole, and drawn with the VGA's font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/picture.h"
#include "pixels/font.h"

// What the viewer takes of a picture file.
struct loaded_picture {
    bool modern = false;         // the reading, chosen before loading (--modern)
    std::vector<uint8_t> bytes;  // at most the first 64000 bytes of the file
                                 // (the modern reading: MODERN_MAX_FILE_BYTES)
    bool cut_short = false;      // the file holds more than that
    uint64_t picture_end = 0;    // the picture part's length in the file
    size_t picture_bytes = 0;    // the bytes interpreted: the author code and SAUCE block left out
    bool fifty_rows = false;     // the author code asks for 80x50
    bool ice_colours = false;    // SAUCE says attribute bit 7 is a bright background
};

// False with a one-line problem (without the path) when the file cannot be
// read or is no plain file (a FIFO or a device is never read as a picture).
bool load_picture(const std::string& path, loaded_picture& picture, std::string& problem);
// The same for the file `entry` of a pack, read into memory.
bool load_pack_picture(const std::string& pack, const std::string& entry, loaded_picture& picture,
                       std::string& problem);

// The interpreted page and how much of it the image shows.
struct picture_page {
    std::vector<uint8_t> cells = std::vector<uint8_t>(PAGE_BYTES, 0);  // rows_kept rows
    int line_count = 0;  // what the interpreter returned
    int rows = 1;        // row 0 to the last row holding a non-zero byte, at least one
    int rows_kept = PAGE_ROWS;
    uint8_t later_art = 0;  // LATER_ART_* bits the modern reading meets in the bytes
    bool ice_colours = false;
};
picture_page interpret_picture(const loaded_picture& picture);

// The image's glyph height: 8 scan lines when the picture is shown in 80x50
// (its author code, unless --rows says otherwise), else 16.
int picture_font_height(const loaded_picture& picture, int rows_option);

// The characters of the rows the image shows.
glyph_set characters_shown(const picture_page& page);

// The lines to print on stderr about what the image leaves out.
std::vector<std::string> picture_notes(const loaded_picture& picture, const picture_page& page);

// Lines [first, first + lines) of the indexed image of the page's first
// page.rows rows, blinking cells drawn visible on their dark background
// (with iCE colours, on their bright one);
// first and lines are whole text rows (multiples of font.height).
void paint_picture(const picture_page& page, const vga_font& font, int dots, size_t first,
                   size_t lines, uint8_t* pixels);

// The whole image at once.
std::vector<uint8_t> draw_picture(const picture_page& page, const vga_font& font, int dots);

// The image as a PNG, painted a text row at a time.
bool encode_picture(const picture_page& page, const vga_font& font, int dots,
                    std::vector<uint8_t>& png, std::string& problem);
