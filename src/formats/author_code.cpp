// The author code record: recognising and reading the record at
// the end of the loaded data, and assembling one for the adder.
#include "formats/author_code.h"

#include <cstring>

bool find_author_code(const uint8_t* data, size_t n, author_code_fields& code)
{
    // Data shorter than the record returns false before any byte is read, so a 62-byte file never
    // counts as having one.
    if (n < AUTHOR_RECORD_BYTES) return false;
    // The record is the last 63 bytes; for n = 100 it starts at data + 37.
    const uint8_t* record = data + (n - AUTHOR_RECORD_BYTES);
    // The marker byte is the only check, and a mismatch leaves `code` untouched.
    if (record[AUTHOR_RECORD_MARKER_OFFSET] != AUTHOR_RECORD_MARKER) return false;
    std::memcpy(code.author, record + AUTHOR_RECORD_AUTHOR_OFFSET, AUTHOR_RECORD_AUTHOR_BYTES);
    // Index 30 is the 31st byte of the field, which keeps the copied text closed even when all 30
    // bytes are used.
    code.author[AUTHOR_RECORD_AUTHOR_BYTES] = 0;
    code.start_mode = record[AUTHOR_RECORD_START_MODE_OFFSET];
    std::memcpy(code.description, record + AUTHOR_RECORD_DESCRIPTION_OFFSET,
                AUTHOR_RECORD_DESCRIPTION_BYTES);
    code.description[AUTHOR_RECORD_DESCRIPTION_BYTES] = 0;
    code.ansimation = record[AUTHOR_RECORD_ANSIMATION_OFFSET];
    return true;
}

void build_author_record(uint8_t record[AUTHOR_RECORD_BYTES], const uint8_t author[30],
                         uint8_t start_mode, const uint8_t description[30], uint8_t ansimation)
{
    // Together the writes fill all 63 bytes: 1 + 30 + 1 + 30 + 1.
    record[AUTHOR_RECORD_MARKER_OFFSET] = AUTHOR_RECORD_MARKER;
    std::memcpy(record + AUTHOR_RECORD_AUTHOR_OFFSET, author, AUTHOR_RECORD_AUTHOR_BYTES);
    record[AUTHOR_RECORD_START_MODE_OFFSET] = start_mode;
    std::memcpy(record + AUTHOR_RECORD_DESCRIPTION_OFFSET, description,
                AUTHOR_RECORD_DESCRIPTION_BYTES);
    record[AUTHOR_RECORD_ANSIMATION_OFFSET] = ansimation;
}
