// The pixel program in real terminals on a virtual X display, driven with
// xdotool and read back from the X server: kitty's graphics and xterm's
// sixel show the frame the renderer draws, dot for dot, before and after a
// smooth scroll. Colours are compared as palette indexes: sixel gives them
// in whole percents, a step off.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/window/crt_picture.h"
#include "host/window/rendered_page.h"
#include "host/window/xvfb_display.h"
#include "pixels/palette.h"
#include "support/scratch_folder.h"
#include "support/tmux.h"

namespace {

const std::string PICTURE = std::string(BRINDLECAP_CORPUS) + "/alvold__examples__avg-alove.ans";
constexpr int FRAME_HEIGHT = 400;
constexpr int LARGEST_SCALE = 3;
// One step of sixel's percents is 2.55 levels.
constexpr int COLOUR_TOLERANCE = 3;
constexpr int NO_COLOUR = -1;
constexpr int SCROLLED_ROWS = 2;

int palette_index(const uint8_t* rgb)
{
    for (int colour = 0; colour < PALETTE_COLOURS; ++colour) {
        bool near = true;
        for (int channel = 0; channel < PALETTE_CHANNELS; ++channel)
            near = near && std::abs(rgb[channel] - VGA_PALETTE[colour][channel]) <= COLOUR_TOLERANCE;
        if (near) return colour;
    }
    return NO_COLOUR;
}

// Dots of `dots` (scaled by `scale`, its top left at x, y) that the screen
// shows otherwise.
size_t differences_at(const std::vector<uint8_t>& screen, int x, int y, int scale,
                      const std::vector<uint8_t>& dots)
{
    if (x < 0 || y < 0 || x + PICTURE_WIDTH * scale > XVFB_WIDTH ||
        y + FRAME_HEIGHT * scale > XVFB_HEIGHT)
        return SIZE_MAX;
    size_t differing = 0;
    for (int line = 0; line < FRAME_HEIGHT * scale; ++line)
        for (int column = 0; column < PICTURE_WIDTH * scale; ++column) {
            const uint8_t* shown = &screen[((y + line) * XVFB_WIDTH + x + column) * 3];
            if (palette_index(shown) != dots[(line / scale) * PICTURE_WIDTH + column / scale])
                ++differing;
        }
    return differing;
}

// Where the frame is: its first dot that is not black is the screen's
// first (the terminal around it is black); then every dot is compared at
// each scale. The fewest differences found.
size_t differences(const std::vector<uint8_t>& screen, const std::vector<uint8_t>& dots)
{
    if (screen.size() != static_cast<size_t>(XVFB_WIDTH) * XVFB_HEIGHT * 3) return SIZE_MAX;
    size_t first = 0;
    while (first < dots.size() && dots[first] == 0) ++first;
    size_t lit = 0;
    while (lit < static_cast<size_t>(XVFB_WIDTH) * XVFB_HEIGHT && palette_index(&screen[lit * 3]) == 0)
        ++lit;
    size_t fewest = SIZE_MAX;
    int first_x = static_cast<int>(first % PICTURE_WIDTH), first_y = static_cast<int>(first / PICTURE_WIDTH);
    int lit_x = static_cast<int>(lit % XVFB_WIDTH), lit_y = static_cast<int>(lit / XVFB_WIDTH);
    for (int scale = 1; scale <= LARGEST_SCALE; ++scale)
        fewest = std::min(fewest, differences_at(screen, lit_x - first_x * scale,
                                                 lit_y - first_y * scale, scale, dots));
    return fewest;
}

size_t wait_until_shown(const XvfbDisplay& display, const std::vector<uint8_t>& dots)
{
    constexpr int ATTEMPTS = 600;  // a minute: terminals under software GL start slowly
    size_t differing = SIZE_MAX;
    for (int attempt = 0; attempt < ATTEMPTS && differing != 0; ++attempt) {
        if (attempt > 0) usleep(100000);
        differing = differences(display.screenshot(), dots);
    }
    return differing;
}

struct TerminalCase {
    const char* name;
    const char* command;  // the terminal's command line up to the program it runs
};

// Each terminal runs the pixel program in a scratch folder set for Cheap
// scrolling; the test waits for the frame, scrolls down row by row, waits
// for each frame, and ends the program with Esc.
void view_and_scroll(const TerminalCase& terminal)
{
    SCOPED_TRACE(terminal.name);
    XvfbDisplay display;
    ASSERT_FALSE(display.name().empty());
    ScratchFolder folder;
    folder.write("bc3.cfg", std::string("\x01\x00\x00", 3));  // Cheap, 80x25, no frontend
    std::string run = "cd " + shell_quoted(folder.path()) + " && " + BRINDLECAP_BINARY +
                      " --pixels " + shell_quoted(PICTURE) +
                      " 2>err.txt; echo $? >status.part && mv status.part status";
    std::string environment = "DISPLAY=" + display.name() +
                              " LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 ";
    std::system((environment + terminal.command + " sh -c " + shell_quoted(run) +
                 " </dev/null >/dev/null 2>&1 &")
                    .c_str());
    EXPECT_EQ(wait_until_shown(display, rendered_page(PICTURE, 0)), 0u);
    // Without a window manager the keys go to the window under the pointer.
    // Each Down is let finish: keys that come fast are a held key's repeats,
    // which the keyboard queue thins out.
    std::string xdotool = "DISPLAY=" + display.name() + " timeout 60 xdotool ";
    command_output(xdotool + "mousemove 300 300");
    for (int row = 1; row <= SCROLLED_ROWS; ++row) {
        command_output(xdotool + "key Down");
        EXPECT_EQ(wait_until_shown(display, rendered_page(PICTURE, row)), 0u) << "row " << row;
    }
    command_output(xdotool + "key Escape");
    for (int attempt = 0; attempt < 600 && !folder.exists("status"); ++attempt) usleep(100000);
    EXPECT_EQ(folder.read("status"), "0\n");
    EXPECT_EQ(folder.read("err.txt"), "");
}

TEST(PixelsEndToEnd, KittyShowsTheFrameDotForDotAndScrolls)
{
    SKIP_UNLESS_XVFB();
    SKIP_UNLESS_INSTALLED("xdotool");
    SKIP_UNLESS_INSTALLED("kitty");
    if (access(PICTURE.c_str(), R_OK) != 0) GTEST_SKIP() << "the corpus is not here";
    view_and_scroll({"kitty",
                     "kitty --config NONE -o linux_display_server=x11 -o initial_window_width=1000 "
                     "-o initial_window_height=740 -o window_padding_width=0"});
}

TEST(PixelsEndToEnd, XtermSixelShowsTheFrameDotForDotAndScrolls)
{
    SKIP_UNLESS_XVFB();
    SKIP_UNLESS_INSTALLED("xdotool");
    SKIP_UNLESS_INSTALLED("xterm");
    if (access(PICTURE.c_str(), R_OK) != 0) GTEST_SKIP() << "the corpus is not here";
    view_and_scroll({"xterm",
                     "xterm -ti vt340 -bg black -fg white -fa 'DejaVu Sans Mono' -fs 11 "
                     "-geometry 110x34+0+0 -e"});
}

}  // namespace
