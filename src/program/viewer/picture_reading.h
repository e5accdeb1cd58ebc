// Reading a picture into the page, in the exact reading (the first 64000
// bytes and 200 rows, as ever) or the modern one (the whole file, every
// row, through extended memory), and the notice that says what the exact
// reading lost.
#pragma once

#include <cstdint>
#include <string>

#include "console/dos.h"
#include "program/viewer/picture_view.h"

// The file specification that stands for standard input, and the name the
// status panel gives it.
constexpr const char* STANDARD_INPUT_SPECIFICATION = "-";
constexpr const char* STANDARD_INPUT_NAME = "(stdin)";
bool is_standard_input(const char* specification);

// What a reading found.
struct picture_facts {
    uint32_t picture_bytes = 0;  // the picture part of the file, before the
                                 // author code and the SAUCE block
    uint32_t bytes_read = 0;     // of them, the bytes the reading took
    int32_t line_count = 0;
    int32_t rows_kept = 0;       // the rows the page or the tall picture holds
    uint8_t later_art = 0;       // LATER_ART_* bits the modern reading meets
    bool bright_backgrounds = false;
    bool read_failed = false;  // a read of the file failed part way
};

// A picture is counted first, for the status panel, and drawn after: the
// file `path` whose picture part is `picture_bytes` long and whose first
// `bytes` of it are in file_buffer (standard input: only those), in the
// view's reading. The exact reading reads file_buffer; the modern one reads
// the file again in pieces through file_buffer, which it overwrites.
picture_facts count_picture(const picture_view& view, const char* path, uint16_t bytes,
                            uint32_t picture_bytes);
// Into the view's page, or, for a tall picture, into the view's block, of
// which the page then shows the first rows.
void draw_ansi_picture(picture_view& view, const char* path, uint16_t bytes, picture_facts& facts);

// Where a reading in pieces takes its bytes: a file through a DOS handle (a
// file in a pack as any other), or standard input, read on as far as the
// reading goes.
struct byte_source {
    int handle = DOS_INVALID_HANDLE;
    bool standard_input = false;
    uint64_t position = 0;  // bytes read so far
    uint64_t end = 0;       // where the reading ends
    bool failed = false;    // a read failed: the reading ended there
};

// A file's source ends at `picture_bytes`; standard input's where it ends,
// or at MODERN_MAX_FILE_BYTES. False when the file cannot be opened.
bool open_source(const char* path, uint64_t picture_bytes, byte_source& source);
void close_source(byte_source& source);
// The next piece into file_buffer; its size, 0 at the end (or where a read
// failed).
uint16_t read_piece(byte_source& source);

// The notice for what the reading lost: empty when it lost nothing.
std::string lost_notice(const picture_facts& facts, bool modern);
