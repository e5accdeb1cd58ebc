// The author code record: the 63-byte record at the end of an
// ANSI file, and its reader. The current author code, which the viewer
// fills from it, is the viewer's (program/viewer/viewer_state.h).
#pragma once

#include <cstddef>
#include <cstdint>

// The record's layout, in the one place that the reader (here) and the
// adder both use. Offsets count from the record's first byte; the
// record is the last AUTHOR_RECORD_BYTES bytes of the file.
constexpr uint8_t AUTHOR_RECORD_MARKER = 0x1A;
constexpr size_t AUTHOR_RECORD_MARKER_OFFSET = 0;
constexpr size_t AUTHOR_RECORD_AUTHOR_OFFSET = 1;
constexpr size_t AUTHOR_RECORD_AUTHOR_BYTES = 30;
constexpr size_t AUTHOR_RECORD_START_MODE_OFFSET = 31;
constexpr size_t AUTHOR_RECORD_DESCRIPTION_OFFSET = 32;
constexpr size_t AUTHOR_RECORD_DESCRIPTION_BYTES = 30;
constexpr size_t AUTHOR_RECORD_ANSIMATION_OFFSET = 62;
constexpr size_t AUTHOR_RECORD_BYTES = 63;

static_assert(AUTHOR_RECORD_AUTHOR_OFFSET + AUTHOR_RECORD_AUTHOR_BYTES ==
              AUTHOR_RECORD_START_MODE_OFFSET);
static_assert(AUTHOR_RECORD_START_MODE_OFFSET + 1 == AUTHOR_RECORD_DESCRIPTION_OFFSET);
static_assert(AUTHOR_RECORD_DESCRIPTION_OFFSET + AUTHOR_RECORD_DESCRIPTION_BYTES ==
              AUTHOR_RECORD_ANSIMATION_OFFSET);
static_assert(AUTHOR_RECORD_ANSIMATION_OFFSET + 1 == AUTHOR_RECORD_BYTES);

// What the author field reads when no record is found.
inline constexpr char AUTHOR_NOT_IN_ANSI[] = "* Not in Ansi *";

// One record's fields. Each text is the 30 bytes of its field and a last
// byte that is always 0.
struct author_code_fields {
    char author[31];
    char description[31];
    uint8_t start_mode;
    uint8_t ansimation;
};

// Looks for the record at the end of data[0 .. n): recognised when n >= 63
// and data[n - 63] is 0x1A, and then copied into `code` (the texts whole, 30
// bytes each, with their closing 0). `code` is not touched otherwise, and
// data shorter than 63 bytes is never read.
bool find_author_code(const uint8_t* data, size_t n, author_code_fields& code);

// Assembles a record: marker, author (30 bytes), start_mode, description
// (30 bytes), ansimation; the texts are copied whole.
void build_author_record(uint8_t record[AUTHOR_RECORD_BYTES], const uint8_t author[30],
                         uint8_t start_mode, const uint8_t description[30], uint8_t ansimation);
