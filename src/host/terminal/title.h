// The terminal's title while a picture is shown: what it says, and the
// sequences that save the user's title, set ours and put the user's back.
#pragma once

#include <string>
#include <string_view>

#include "formats/cp437_text.h"

// Saves the window title on the terminal's title stack, and takes it back.
constexpr char TITLE_PUSH_SEQUENCE[] = "\x1b[22;2t";
constexpr char TITLE_POP_SEQUENCE[] = "\x1b[23;2t";

// "title — author (group)" from code-page-437 texts, as UTF-8 (or ASCII,
// with " - " for the dash) without a single control byte; a part left empty
// is left out with its punctuation.
std::string picture_title_text(std::string_view title, std::string_view author,
                               std::string_view group, TextEncoding encoding);

// The sequence that sets the window title to `utf8_title` (which must hold no
// control byte: picture_title_text's result).
std::string set_title_sequence(const std::string& utf8_title);
