// Appending an author code to a picture: the line editor and the dialogue.
#pragma once

#include <cstdint>

int16_t edit_line(int16_t max_length, uint8_t* buffer, uint8_t text_attribute,
                  uint8_t cursor_attribute);

// Said in place of the success message when the record could not be
// written; the shell repeats it once the terminal is the user's again, since
// shut-down puts the user's screen back over the dialogue.
constexpr const char* AUTHOR_CODE_FAILED_MESSAGE =
    "Error: author code could not be added to the ansi.";

// What add_author_code returns, which is also the run's exit status.
constexpr int AUTHOR_CODE_ADDED = 0;
constexpr int AUTHOR_CODE_NOT_ADDED = 1;

// Runs the dialogue and appends the record. Returns AUTHOR_CODE_ADDED, or
// AUTHOR_CODE_NOT_ADDED when it could not be written. A file that
// cannot be opened at all ends the program from inside, with its message
// left on the screen.
int add_author_code(const char* file_name);
