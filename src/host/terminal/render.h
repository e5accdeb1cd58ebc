// Turning frames into the bytes that make a terminal show them.
#pragma once

#include <string>

#include "formats/cp437_text.h"
#include "host/terminal/colour.h"
#include "host/terminal/frame.h"

// The bytes that change a terminal showing `previous` into one showing
// `next`: cursor moves, colours only where they change, glyphs as UTF-8 or
// as their ASCII stand-ins.
// An unchanged frame gives nothing at all. When the picture has moved by
// whole rows, the terminal's own scrolling moves what it already shows and
// only the new rows are drawn. `previous` null means the terminal's content
// is unknown (the first frame, after a resize or a resume): the whole frame
// is drawn.
std::string render_frame(const Frame* previous, const Frame& next, ColourDepth depth,
                         TextEncoding text);

// What stays on the normal screen after the program ends: the screen's rows
// from the top down to the console cursor's row or the last row that is not
// blank, whichever is lower, in their colours, each ended by a line end so
// that the prompt comes below them. Nothing when the screen is all blank.
std::string render_lasting_rows(const Screen& screen, ColourDepth depth, TextEncoding text,
                                int terminal_columns);
