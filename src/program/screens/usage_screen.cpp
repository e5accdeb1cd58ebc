// The usage screen: what the program takes on its command line. Shown after
// shut-down, so it is what stays on the display when a run without
// arguments has ended.
#include "program/screens/screen_image.h"

namespace {

// Text is bright white; each phrase starts dark grey then light grey, and
// the title fades the other way, from white to dark grey within each word.
constexpr screen_image USAGE_IMAGE = build_screen_image({
    {"Brindlecap v3.0                                       a full-screen ANSi viewer",
     "WWWWWWWWgd WWgd                                       d WWWWWWWWWWW dgWW dgWWWW"},
    {"─────────────────────── ─ ─  ─  ─   ─     ─   ─  ─  ─ ─ ───────────────────────",
     "WWWWWWWgggggggddddddddd d d  d  d   d     d   d  d  d d dddddddddgggggggWWWWWWW"},
    {"USAGE:", "dgWWWW"},
    {"BC filespec [/Axx] [/Pxx]", "dg dgWWWWWW dgWWWW dgWWWW"},
    {"", ""},
    {"filespec: The file(s) you want to view.", "dgWWWWWWW dgWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"/Ax     : Ansimation mode. x is the slow down factor in milliseconds.",
     "dgW     W dgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"/C      : Config Menu", "dg      W dgWWWWWWWWW"},
    {"/Px     : Preview mode. x is the slow down factor in milliseconds.",
     "dgW     W dgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"          (X means nothing if you have cheap vga set up in the config.)",
     "          dgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"/A      : Add author/config codes to ANSi", "dg      W dgWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"/?      : Displays this screen.", "dg      W dgWWWWWWWWWWWWWWWWWWW"},
    {"", ""},
    {"─────────────────────── ─ ─  ─  ─   ─     ─   ─  ─  ─ ─ ───────────────────────",
     "WWWWWWWgggggggddddddddd d d  d  d   d     d   d  d  d d dddddddddgggggggWWWWWWW"},
    {"Press F1 for help while viewing.", "dgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"─────────────────────── ─ ─  ─  ─   ─     ─   ─  ─  ─ ─ ───────────────────────",
     "WWWWWWWgggggggddddddddd d d  d  d   d     d   d  d  d d dddddddddgggggggWWWWWWW"},
    {"", ""},
    {"Settings are kept in bc3.cfg in the current directory; /C changes them.",
     "dgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
});
static_assert(USAGE_IMAGE.faulty_row == 0, "a row of the usage screen does not fit its grid");

}  // namespace

const uint8_t (&usage_screen)[SCREEN_80X25_BYTES] = USAGE_IMAGE.bytes;
