// Appending an author code to a picture: the line editor and the dialogue.
#pragma once

#include <cstdint>

int16_t edit_line(int16_t max_length, uint8_t* buffer, uint8_t text_attribute, uint8_t cursor_attribute);

// Runs the dialogue and appends the record. Returns the exit status: 0 when
// the record was added, non-zero when it could not be.
int add_author_code(const char* file_name);
