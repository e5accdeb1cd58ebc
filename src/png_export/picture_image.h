// One picture file into the image the export writes. An ANSI picture is
// read and interpreted as the viewer does, in the exact reading into a page
// of 200 rows, or in the modern one whole, and drawn with the VGA's font; a
// picture of the scene's other formats is read whole, every row and the
// whole width, and drawn with its own palette and font where it carries them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/picture.h"
#include "formats/picture_file.h"
#include "formats/sauce.h"
#include "formats/text_picture.h"
#include "pixels/font.h"
#include "pixels/png/png_image.h"

// What the viewer takes of a picture file.
struct loaded_picture {
    bool modern = false;  // the reading of ANSI, chosen before loading (--modern)
    picture_format format = picture_format::ansi;
    sauce_record sauce;
    // ANSI: at most the first 64000 bytes of the file (the modern reading:
    // MODERN_MAX_FILE_BYTES); the other formats: the whole picture part (up
    // to MAX_FORMAT_FILE_BYTES, or what a pack reader kept).
    std::vector<uint8_t> bytes;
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
    int columns = PAGE_COLUMNS;  // an ANSI picture: fewer when its SAUCE record says so
    int line_count = 0;  // what the interpreter returned; the other formats: their rows
    int rows = 1;        // ANSI: row 0 to the last row holding a non-zero byte; at least one
    int rows_kept = PAGE_ROWS;
    uint8_t later_art = 0;  // LATER_ART_* bits the modern reading meets in the bytes
    bool ice_colours = false;
    // The other formats: what the picture carries besides its cells.
    bool has_palette = false;
    picture_palette palette;
    bool has_font = false;
    picture_font font;
    int dots = 0;        // the letter width the file asks for, 0 when it asks none
    std::string notice;  // what the reader found broken
};
// `columns`: --columns for binary text (NO_COLUMNS_OPTION when not given).
picture_page interpret_picture(const loaded_picture& picture, int columns = 0);

// The image's glyph height: 8 scan lines when the picture is shown in 80x50
// (--rows, else its author code, else SAUCE's font name), 14 for SAUCE's
// "IBM EGA", else 16.
int picture_font_height(const loaded_picture& picture, int rows_option);

// Dots a character: --dots when given, else what the picture's format
// asks, else SAUCE's letter spacing, else 9.
int picture_dots(const loaded_picture& picture, const picture_page& page, int dots_option);

// Whether SAUCE asks for the picture to be seen 4:3, as a CRT showed it.
bool picture_stretched(const loaded_picture& picture);

// Lines of the image for `lines` lines of text mode: a CRT's 4:3 picture
// shows 400 lines as tall as 480 would be.
size_t stretched_lines(size_t lines);

// The picture's own font as the pixels draw it; false when it has none.
bool picture_own_font(const picture_page& page, vga_font& font);

// The picture's own palette as 8-bit colours; false when it has none.
bool picture_own_colours(const picture_page& page, png_colours& colours);

// The characters of the rows the image shows.
glyph_set characters_shown(const picture_page& page);

// The lines to print on stderr about what the image leaves out.
std::vector<std::string> picture_notes(const loaded_picture& picture, const picture_page& page);

// Lines [first, first + lines) of the indexed image of the page's first
// page.rows rows, blinking cells drawn visible on their dark background
// (with iCE colours, on their bright one);
// first and lines are whole text rows (multiples of font.height).
// The image is page.columns * dots wide.
void paint_picture(const picture_page& page, const vga_font& font, int dots, size_t first,
                   size_t lines, uint8_t* pixels);

// The whole image at once.
std::vector<uint8_t> paint_whole_picture(const picture_page& page, const vga_font& font, int dots);

// The image as a PNG, painted a text row at a time; with `stretch`, its
// lines repeated as a 4:3 CRT shows them (every fifth line twice).
bool encode_picture(const picture_page& page, const vga_font& font, int dots, bool stretch,
                    std::vector<uint8_t>& png, std::string& problem);
