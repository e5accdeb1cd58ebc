// Preview mode, a slideshow: each picture rests on its first screen, scrolls
// by itself to its last row, rests on its last screen, and the walk goes on.
// Keys are read between the steps: Esc ends the walk, Enter or Space goes to
// the next picture, and any other key stops the preview of this picture and
// hands it, with that key, to the viewer's key loop.
#pragma once

#include <cstdint>

#include "program/viewer/picture_view.h"

// How long the picture rests on its first and on its last screen, in frames
// of the 70 Hz retrace.
constexpr int PREVIEW_REST_FRAMES = 2 * 70;

enum class preview_end {
    next_picture,  // the preview ran through, or Enter or Space
    walk_ended,    // Esc
    handed_over,   // another key: the user has the picture now
};

// Runs the preview of the picture on show (`view`) from the page's top;
// `top_offset` ends where the picture stands, and for a hand-over `key` is
// the key that made it (folded as the key loop folds keys). `line_count` is
// the whole picture's, a tall one's beyond the page included.
preview_end run_preview(picture_view& view, int16_t& top_offset, int32_t line_count, int& key);
