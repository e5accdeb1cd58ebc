// The frontend screen: the logo above an empty file list, shown in place of
// the pictures when the frontend is switched on.
#include "program/screens/screen_image.h"

namespace {

// The logo is white fading to dark grey beside red; the list sits in a
// light-grey panel whose half blocks draw a raised edge and a sunken well.
constexpr attribute_key FRONTEND_OWN_LETTERS[] = {
    {'r', 0x04},  // red
    {'P', 0x7F},  // white on light grey: the panel's lit edges and text
    {'p', 0x78},  // dark grey on light grey: the panel's shaded edges
};

// Each row pairs its text with a string of one letter per character, naming that cell's colours.
// r, P and p come from the table above; W, g and d are not defined here, and the configuration
// screen uses them the same way. The 25 rows hold the logo, a header naming the list's columns and
// ten blank list rows. The well's top and left half blocks are in p and its bottom and right ones
// in P, which makes it look sunken. The right margin holds a ▒ track between ↑ and ↓.
constexpr screen_image FRONTEND_IMAGE = build_screen_image(
    {
        {"          ░░▒▒▓▓███████████████████████████████████████████████▓▓▒▒░░",
         "          rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr"},
        {"          ████  ████  █████ █   █ ████  █     █████  ████  ███  ████",
         "          WWWW  WWWW  WWWWW W   W WWWW  W     WWWWW  rrrr  rrr  rrrr"},
        {"          █   █ █   █   █   ██  █ █   █ █     █     █     █   █ █   █",
         "          W   W W   W   W   WW  W W   W W     W     r     r   r r   r"},
        {"          ████  ████    █   █ █ █ █   █ █     ████  █     █████ ████",
         "          gggg  gggg    g   g g g g   g g     gggg  r     rrrrr rrrr"},
        {"          █   █ █  █    █   █  ██ █   █ █     █     █     █   █ █",
         "          g   g g  g    g   g  gg g   g g     g     r     r   r r"},
        {"          ████  █   █ █████ █   █ ████  █████ █████  ████ █   █ █",
         "          dddd  d   d ddddd d   d dddd  ddddd ddddd  rrrr r   r r"},
        {"          ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
         "          rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr"},
        {"          ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
         "          ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"},
        {"          ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
         "          PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP"},
        {"▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
         "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP"},
        {"  Filename     Md An K   Author               Description                      ",
         "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP"},
        {"  ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄ ↑ ",
         "PPppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppPPP"},
        {" ▐                                                                          ▌▒ ",
         "Pp                                                                          PpP"},
        {" ▐                                                                          ▌▒ ",
         "Pp                                                                          PpP"},
        {" ▐                                                                          ▌▒ ",
         "Pp                                                                          PpP"},
        {" ▐                                                                          ▌▒ ",
         "Pp                                                                          PpP"},
        {" ▐                                                                          ▌▒ ",
         "Pp                                                                          PpP"},
        {" ▐                                                                          ▌▒ ",
         "Pp                                                                          PpP"},
        {" ▐                                                                          ▌▒ ",
         "Pp                                                                          PpP"},
        {" ▐                                                                          ▌▒ ",
         "Pp                                                                          PpP"},
        {" ▐                                                                          ▌▒ ",
         "Pp                                                                          PpP"},
        {" ▐                                                                          ▌▒ ",
         "Pp                                                                          PpP"},
        {"  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ ↓ ",
         "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP"},
        {"▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
         "ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"},
        {"", ""},
    },
    FRONTEND_OWN_LETTERS);
// A nonzero faulty_row stops the build. An edited row that breaks the grid is then caught at
// compile time instead of being drawn wrong.
static_assert(FRONTEND_IMAGE.faulty_row == 0, "a row of the frontend screen does not fit its grid");

}  // namespace

// Other files see only this reference, typed with the 80 x 25 size, so the image's other fields
// stay private here. The configuration menu reads config_screen the same way, copying rows of it
// into text memory.
const uint8_t (&frontend_screen)[SCREEN_80X25_BYTES] = FRONTEND_IMAGE.bytes;
