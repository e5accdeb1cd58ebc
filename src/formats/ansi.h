// The ANSI interpreter: turns the bytes of an ANSI picture into
// screen cells of a cell_page and returns the picture's line_count.
#pragma once

#include <cstdint>

#include "formats/picture.h"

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
