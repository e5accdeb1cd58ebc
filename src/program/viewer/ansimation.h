// Ansimation mode: a picture drawn as it arrived over a line, at the pace
// of the run's options, the screen following the rows the cursor draws in.
// Animations were made for terminals: when the cursor passes the page's last
// row the page scrolls up, so a play never runs off its end. The whole file
// is played, read in pieces through file_buffer, not only what the buffer
// holds. Keys are looked for between frames: Esc ends the walk, Enter goes
// to the next picture, Space pauses until the next Space.
#pragma once

#include <cstdint>

#include "formats/picture_part.h"
#include "program/options/options.h"
#include "program/viewer/picture_view.h"

// Whether the picture is played: the run asks for ansimation, or the
// picture's author code says it is an animation.
bool plays_as_animation(const picture_part& part);

// The bytes due `elapsed_us` after the start at `pace`.
uint64_t animation_bytes_due(uint64_t elapsed_us, const animation_pace& pace);

enum class animation_end {
    played_out,    // the picture ended: it stays, for the viewer's keys
    next_picture,  // Enter
    walk_ended,    // Esc
    read_failed,   // a read of the file failed: the play stopped there
};

// Plays the file at `path` (standard input for "-") up to `picture_bytes`,
// the end of its picture part, in the reading of the picture on show
// (`view`) into the page of text memory, which the caller has cleared;
// standard input plays until it ends. `top_offset` (in cells) ends where
// the screen stands and `line_count` is the highest page row the cursor
// stood on.
animation_end play_animation(const picture_view& view, const char* path, uint64_t picture_bytes,
                             int16_t& top_offset, int32_t& line_count);
