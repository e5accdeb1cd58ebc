// The ANSI interpreter: turns the bytes of an ANSI picture into
// screen cells of a cell_page and returns the picture's line_count.
#pragma once

#include <cstdint>

#include "formats/picture.h"

// The interpreter's rules. A step reads one byte, or one escape sequence:
//
//   ESC, a byte that is skipped unseen, then parameters: runs of digits
//   (only the first five of each count) separated by ';' (only the first
//   ten count), then a final byte, whatever it is.
//
// The final bytes, in the order they act. Every sequence passes through all
// of them, so the column clamps act for every final byte; "n" is the first
// parameter, or 1 when there is none.
//
//   cursor up         A  the row goes up n rows, with no limit
//   cursor down       B  the row goes down n rows, with no limit
//   cursor right      C  the column goes right n columns
//   clamp right          a column past 79 becomes 79
//   cursor left       D  the column goes left n columns
//   clamp left           a column below 0 becomes 0
//   save cursor       s  the row and column are kept (until then the kept
//                        place is row 0, column 0)
//   restore cursor    u  the kept row and column come back
//   clear screen      J  the cursor goes to row 0, column 0; nothing is
//                        erased
//   clear to line end K  the character bytes from the cursor to the end of
//                        its row become 0; the attributes stay
//   position cursor   H, F  the row becomes the screen's top row plus the
//                        first parameter less 1, the column the second less
//                        1 (0 when missing); with no parameters, the top row
//                        and column 0. The screen's top row is 0 while the
//                        cursor is within the first 25 rows, else the row 24
//                        rows above the cursor.
//   set attributes    m  each parameter in turn, as the table below
//   anything else        nothing more
//
// The attributes (set attributes, m), starting from 07h, light grey on black:
//
//   0        light grey on black, bold and blink off
//   1        bold: the foreground's bright form
//   5        blink
//   30-37    foreground black, red, green, yellow, blue, magenta, cyan, white
//            (PC colours 0, 4, 2, 6, 1, 5, 3, 7)
//   40-47    background, the same colours
//   others   nothing
//
// The bytes that are no glyph:
//
//   CR (0Dh)   nothing; the byte after it is taken as the next step, except
//              that a CR or 1Ah there is a glyph
//   LF (0Ah)   the next row, column 0
//   BS (08h)   the column goes two left
//   1Ah        the end of the picture
//   TAB, 1Ch   nothing
//
// Every other byte is a glyph: stored with the attribute at the cursor's
// cell, and the column moves right; when it becomes exactly 80 it is column
// 0 of the next row. The highest row the cursor has stood on is the
// picture's line_count. Row and column are signed 16-bit values that wrap.

// Interprets data[0 .. length) into page and returns line_count, the highest
// row the cursor stood on after any step (never below 0).
//
// - No byte at or past length is read; a step cut short by the end of the
//   data (a final CR, an escape sequence missing its skipped byte, a
//   parameter byte or its final byte) ends the interpretation there.
// - Only bytes page[0 .. PAGE_BYTES) are ever written; cells whose address
//   row * 160 + column * 2 lies outside them are dropped, while the cursor
//   and line_count move on as for any other glyph. Cells not reached keep
//   what they held.
// - page == nullptr stores nothing and only computes line_count.
// - No state is kept between calls and no program-wide variable is touched.
int16_t render_ansi(const uint8_t* data, uint16_t length, uint8_t* page);
