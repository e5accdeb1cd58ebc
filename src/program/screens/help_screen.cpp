// The help screen: the viewer's keys, put over the picture by F1. Only its
// top-left 57 x 10 cells carry the panel. It lists V and Space, which the
// viewer does not act on, and calls "+" and "-" faster and slower whatever
// they do in the scroll method chosen.
#include "program/screens/screen_image.h"

namespace {

// A key's first character blue, its next two light blue, the rest (and the
// arrows after "PG") bright white; meanings and the title fade from dark
// grey through light grey to white; the border fades towards the middle.
constexpr attribute_key HELP_OWN_LETTERS[] = {
    {'b', 0x01},  // blue
    {'B', 0x09},  // light blue
};

constexpr screen_image HELP_IMAGE = build_screen_image(
    {
        {"┌─────────────── ─·· ·   ·     ·   · ··─ ───────────────┐",
         "WWWWWggggggdddddddddddddddddddddddddddddddddddggggggWWWWW"},
        {"│                    Brindlecap v3.0                    │",
         "g                    dgWWWWWWWW dgWW                    g"},
        {"│                                                       │",
         "d                                                       d"},
        {"· M   Toggle Mode (25/50 line)      +     Faster        ·",
         "d b   dgWWWWWWWWWWWWWWWWWWWWWW      b     dgWWWW        d"},
        {"  V   VGA Cycle (Good, crap, none)  -     Slower         ",
         "  b   dgWWWWWWWWWWWWWWWWWWWWWWWWWW  b     dgWWWW         "},
        {"  ↑   Move up 1 line                Esc   Exit           ",
         "  b   dgWWWWWWWWWWWW                bBB   dgWW           "},
        {"· ↓   Move down 1 line              Enter Next Pic      ·",
         "d b   dgWWWWWWWWWWWWWW              bBBWW dgWWWWWW      d"},
        {"│ PG↑ Page up                       Space Next Pic      │",
         "d bBW dgWWWWW                       bBBWW dgWWWWWW      d"},
        {"│ PG↓ Page down                     S     Status Screen │",
         "g bBW dgWWWWWWW                     b     dgWWWWWWWWWWW g"},
        {"└─────────────── ─·· ·   ·     ·   · ··─ ───────────────┘",
         "WWWWWggggggdddddddddddddddddddddddddddddddddddggggggWWWWW"},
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
    HELP_OWN_LETTERS);
static_assert(HELP_IMAGE.faulty_row == 0, "a row of the help screen does not fit its grid");

}  // namespace

const uint8_t (&help_screen)[SCREEN_80X25_BYTES] = HELP_IMAGE.bytes;
