// The status screen: the panel of a picture's name, author, description,
// size and line count, which the viewer prints into off screen and keeps as
// status_panel. Only its top-left 47 x 12 cells carry the panel; each field
// is the run of small squares between "[" and "]".
#include "program/screens/screen_image.h"

namespace {

// Labels bright white, their first letter dark grey and their second light
// grey; field squares light grey between a white "[" and a dark "]"; the
// border fades from white at the corners to dark grey in the middle.
constexpr screen_image STATUS_IMAGE = build_screen_image({
    {"┌─────────────── ─·· ·   · ··─ ───────────────┐",
     "WWWWWggggggdddddddddddddddddddddddddggggggWWWWW"},
    {"│         Brindlecap v3.0 File Status         │",
     "g         dgWWWWWWWW dgWW dgWW dgWWWW         g"},
    {"│                                             │",
     "d                                             d"},
    {"· Filename [■■■■■■■■■■■■]                     ·",
     "d dgWWWWWW Wggggggggggggd                     d"},
    {"  Author [■■■■■■■■■■■■■■■■■■■■]                ",
     "  dgWWWW Wggggggggggggggggggggd                "},
    {"  Description [■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■] ",
     "  dgWWWWWWWWW Wggggggggggggggggggggggggggggggd "},
    {"  Size (bytes) [■■■■■]                         ",
     "  dgWWWWWWWWWW Wgggggd                         "},
    {"  Lines [■■■]                                  ",
     "  dgWWW Wgggd                                  "},
    {"· Start Mode [■■■■■■■]                        ·",
     "d dgWWWWWWWW Wgggggggd                        d"},
    {"│ Speed [■■■■■]                               │",
     "d dgWWW Wgggggd                               d"},
    {"│ Free Memory [■■■■■■]                        │",
     "g dgWWWWWWWWW Wggggggd                        g"},
    {"└─────────────── ─·· ·   · ··─ ───────────────┘",
     "WWWWWggggggdddddddddddddddddddddddddggggggWWWWW"},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
});
static_assert(STATUS_IMAGE.faulty_row == 0, "a row of the status screen does not fit its grid");

}  // namespace

const uint8_t (&status_screen)[SCREEN_80X25_BYTES] = STATUS_IMAGE.bytes;
