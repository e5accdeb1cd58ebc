// The readers of the scene's other formats, one file each. Each takes the
// picture part of a file (what comes before its SAUCE block) and reads no
// byte outside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/text_picture.h"

// Binary text: character and attribute pairs, `width` cells a row
// (1 to MAX_PICTURE_WIDTH). No palette, no font, blink as on the card.
text_picture read_bin(const uint8_t* data, size_t size, int width);

// XBin: "XBIN" 1Ah, width and height (16-bit, low byte first), font height
// (1-32), flags (1 palette, 2 font, 4 compressed, 8 non-blink, 16 a
// 512-character font); then the palette (48 bytes), the font (256 or 512
// glyphs of the font height) and the cells, plain or compressed.
constexpr uint8_t XBIN_SIGNATURE[] = {'X', 'B', 'I', 'N', 0x1A};
text_picture read_xbin(const uint8_t* data, size_t size);

// Artworx: a version byte, a palette of 64 colours of which sixteen are the
// picture's, a font of 256 glyphs of 16 lines, then 80-column cells with iCE
// colours.
text_picture read_adf(const uint8_t* data, size_t size);

// iCE Draw: 04h "1.4", the picture's corners (x1, y1, x2, y2, 16-bit), then
// cells in which 0001h opens a run (a 16-bit count, of which the low byte
// counts, and the cell repeated); the font (4096 bytes) and the palette (48
// bytes) end the data. iCE colours.
constexpr uint8_t IDF_SIGNATURE[] = {0x04, '1', '.', '4'};
text_picture read_idf(const uint8_t* data, size_t size);

// PCBoard: text with @Xbf colour codes (background, foreground, hexadecimal
// digits), @CLS@ (clear the screen), @POS:n@ (to column n), and ANSI
// escape sequences.
text_picture read_pcboard(const uint8_t* data, size_t size);

// Avatar/0: text with ^V commands (^A attribute, ^B blink, ^C-^F cursor
// moves, ^G clear to the line's end, ^H row column), ^Y repeats (character,
// count), ^L clear screen, and ANSI escape sequences.
text_picture read_avatar(const uint8_t* data, size_t size);

// TundraDraw: 18h "TUNDRA24", then text in which 01h moves the cursor (row,
// column, 32-bit, high byte first), and 02h, 04h and 06h draw a character
// in a new foreground, background or both (24-bit colours).
constexpr uint8_t TUNDRA_SIGNATURE[] = {0x18, 'T', 'U', 'N', 'D', 'R', 'A', '2', '4'};
text_picture read_tundra(const uint8_t* data, size_t size);
