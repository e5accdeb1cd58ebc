// Pictures of the scene's other formats (binary text, XBin, Artworx, iCE
// Draw, PCBoard, Avatar, TundraDraw) in the viewer: read whole by their
// reader, then every row shown in the page (a picture wider than the screen
// in rows of its own length, 80 columns at a time), a tall picture's
// through extended memory as the modern reading shows a tall ANSI picture.
#pragma once

#include <cstdint>

#include "formats/sauce.h"
#include "formats/text_picture.h"
#include "program/viewer/picture_view.h"

// Reads the picture part of the file at `path`, `picture_bytes` long (up to
// its SAUCE block, else the file's end), of which the first `bytes_read`
// are in file_buffer; binary text as wide as the view's columns say. A
// longer part is read again from the file into far memory, as much of it as
// there is room for, or as a pack keeps of a file in it (a notice says when
// it is cut). `read_failed` is set when a read of the file failed.
text_picture read_other_format(const picture_view& view, const char* path, picture_format format,
                               uint32_t picture_bytes, uint16_t bytes_read,
                               const sauce_record& sauce, bool& read_failed);

// The picture's palette into the card as an XBin viewer of the time loads
// it: palette register n to DAC entry n, and DAC entries 0-15 from the
// picture's levels.
void load_picture_palette(const picture_palette& palette);

// Whether a font of its own was drawn in 80x50's cells (8 lines or fewer)
// rather than 80x25's: the row count it is shown in.
bool font_wants_fifty_rows(const picture_font& font);

// The picture's font into character map 0 (its second set of 256, when it
// has one, into map 1, for attribute bit 3), the cells as tall as its
// glyphs: through the sequencer and the graphics controller, as a DOS
// program loads a font.
void load_picture_font(const picture_font& font);

// Draws the picture into the view's page, laid out for it (view.page): its
// rows in the page when they fit, else every row (up to MODERN_MAX_ROWS) in
// the view's tall picture, whose first rows the page shows; with no room
// for that in extended memory, the rows the page holds. Returns the rows
// kept.
int32_t draw_other_format(picture_view& view, const text_picture& picture);
