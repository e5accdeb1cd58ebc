// The part of a picture file that is the picture: the first bytes the viewer
// keeps, ending before any SAUCE block, with the author code looked for at
// their end. The viewer, the PNG export and --info all take a file through
// this one reading, so that they never disagree on what a file holds.
//
// Pure: the caller reads the file's first and last bytes and hands them in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/author_code.h"
#include "formats/sauce.h"

struct picture_part {
    // The bytes of the head that the interpreter is given: at most
    // MAX_PICTURE_BYTES, never reaching into a SAUCE block, the author code
    // (when there is one) at their end.
    size_t length = 0;
    bool has_author_code = false;
    author_code_fields author_code = {};  // filled only when has_author_code
    sauce_record sauce;
    // The file's picture goes on past the kept bytes (they were cut short).
    bool cut_short = false;
    // Where the picture ends in the whole file: the SAUCE block's start, or
    // the file's end (the modern reading reads up to here).
    uint64_t end = 0;
};

// `head` is the file's first bytes (min(file_size, MAX_PICTURE_BYTES) when
// the read gave them all), `tail` its last min(file_size,
// SAUCE_BLOCK_MAX_BYTES) bytes (the head itself when it holds the whole
// file; empty when they could not be read, so no SAUCE block is found).
// The author code is recognised 63 bytes before the end of the kept bytes,
// so a 1Ah inside a SAUCE field is never taken for one.
picture_part find_picture_part(const uint8_t* head, size_t head_size, const uint8_t* tail,
                               size_t tail_size, uint64_t file_size);

// The picture's size as the status panel gives it: the kept bytes, less the
// author code.
size_t picture_part_size(const picture_part& part);
