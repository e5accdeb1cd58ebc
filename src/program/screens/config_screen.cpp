// The configuration screen: the menu of the three settings. Only its top
// left 57 x 10 cells are shown, copied into the middle of the display; the
// value fields after each "[" are printed by the menu itself.
#include "program/screens/screen_image.h"

namespace {

// Keys in blue; names bright white, their first letter dark grey and their
// second light grey; the border fades from white at the corners.
constexpr attribute_key CONFIG_OWN_LETTERS[] = {
    {'b', 0x01},  // blue
};

constexpr screen_image CONFIG_IMAGE = build_screen_image(
    {
        {"┌───────────────── ─ ·  ─ · · · ─  · ─ ─────────────────┐",
         "WWWWWWgggggddddddd d d  d d d d d  d d dddddddgggggWWWWWW"},
        {"│                    Brindlecap v3.0                    │",
         "g                    dgWWWWWWWW dgWW                    g"},
        {"│                        Config                         │",
         "g                        dgWWWW                         g"},
        {"·                                                       ·",
         "d                                                       d"},
        {"            1   VGA Type            [     ]",
         "            b   dgWWWWWW            g     g"},
        {"            2   Default Screen Mode [  ]", "            b   dgWWWWWWWWWWWWWWWWW g  g"},
        {"·           3   Use Frontend        [   ]               ·",
         "d           b   dgWWWWWWWWWW        g   g               d"},
        {"│           Q   Quit                                    │",
         "d           b   dgWW                                    d"},
        {"│                                                       │",
         "d                                                       d"},
        {"└───────────────── ─ ·  ─ · · · ─  · ─ ─────────────────┘",
         "WWWWWWgggggddddddd d d  d d d d d  d d dddddddgggggWWWWWW"},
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
        {"", ""},
        {"", ""},
    },
    CONFIG_OWN_LETTERS);
static_assert(CONFIG_IMAGE.faulty_row == 0,
              "a row of the configuration screen does not fit its grid");

}  // namespace

const uint8_t (&config_screen)[SCREEN_80X25_BYTES] = CONFIG_IMAGE.bytes;
