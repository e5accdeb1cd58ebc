// The real programs on a virtual X display, driven with xdotool as a user's
// keyboard and read back from the X server: the window opens both for
// --window and for a start without a terminal on a desktop.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/ansi.h"
#include "host/window/crt_picture.h"
#include "host/window/rendered_page.h"
#include "host/window/xvfb_display.h"
#include "pixels/palette.h"
#include "support/scratch_folder.h"
#include "support/tmux.h"

namespace {

const std::string PICTURE = std::string(BRINDLECAP_CORPUS) + "/alvold__examples__avg-alove.ans";

size_t differences(const std::vector<uint8_t>& screen, int x, int y,
                   const std::vector<uint8_t>& dots)
{
    if (screen.size() != static_cast<size_t>(XVFB_WIDTH) * XVFB_HEIGHT * 3) return SIZE_MAX;
    size_t differing = 0;
    for (size_t at = 0; at < dots.size(); ++at) {
        size_t row = at / PICTURE_WIDTH, column = at % PICTURE_WIDTH;
        const uint8_t* shown = &screen[((y + row) * XVFB_WIDTH + x + column) * 3];
        if (std::memcmp(VGA_PALETTE[dots[at]], shown, 3) != 0) ++differing;
    }
    return differing;
}

// Polls the screen until the window shows `dots`; the last count of
// differing pixels.
size_t wait_until_shown(const XvfbDisplay& display, int x, int y, const std::vector<uint8_t>& dots)
{
    constexpr int ATTEMPTS = 600;  // half a minute: a sanitizer build starts slowly
    size_t differing = SIZE_MAX;
    for (int attempt = 0; attempt < ATTEMPTS && differing != 0; ++attempt) {
        if (attempt > 0) usleep(50000);
        differing = differences(display.screenshot(), x, y, dots);
    }
    return differing;
}

TEST(WindowEndToEnd, OpensOnTheDesktopAndAnswersTheKeyboard)
{
    SKIP_UNLESS_XVFB();
    SKIP_UNLESS_INSTALLED("xdotool");
    if (access(PICTURE.c_str(), R_OK) != 0) GTEST_SKIP() << "the corpus is not here";
    const std::vector<uint8_t> top = rendered_page(PICTURE, 0), one_down = rendered_page(PICTURE, 1);
    // Without a terminal (setsid) on a desktop; and asked for with --window.
    for (const char* start : {"setsid -w " BRINDLECAP_BINARY, BRINDLECAP_BINARY " --window"}) {
        SCOPED_TRACE(start);
        XvfbDisplay display;
        ASSERT_FALSE(display.name().empty());
        ScratchFolder folder;
        folder.write("bc3.cfg", std::string("\x01\x00\x00", 3));  // Cheap
        // Under the leak checker the window program's exit would report what
        // the X and GL drivers SDL unloads keep; that is not this program's.
        std::string environment =
            "DISPLAY=" + display.name() + " SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 ";
        // The status is written aside and renamed, so that it is never seen
        // half written (the file made, the number not yet in it).
        std::system(("cd " + shell_quoted(folder.path()) + " && (" + environment + start + " " +
                     shell_quoted(PICTURE) +
                     " </dev/null >out.txt 2>err.txt; echo $? >status.part && mv status.part "
                     "status) &")
                        .c_str());
        std::string xdotool = "DISPLAY=" + display.name() + " timeout 60 xdotool ";
        std::string window = command_output(xdotool + "search --sync --name '^Brindlecap$'");
        ASSERT_FALSE(window.empty());
        // Without a window manager the window stands where it asked to: in
        // the middle of the screen, under the pointer, which gives it the keys.
        const int x = (XVFB_WIDTH - PICTURE_WIDTH) / 2, y = (XVFB_HEIGHT - 400) / 2;
        EXPECT_EQ(wait_until_shown(display, x, y, top), 0u);
        command_output(xdotool + "key Down");
        EXPECT_EQ(wait_until_shown(display, x, y, one_down), 0u);
        command_output(xdotool + "key Escape");
        for (int attempt = 0; attempt < 600 && !folder.exists("status"); ++attempt) usleep(50000);
        EXPECT_EQ(folder.read("status"), "0\n");
        EXPECT_EQ(folder.read("err.txt"), "");
    }
}

// A picture from a pipe that never ends and never writes: the window keeps
// answering, Esc leaves as in the viewer and Ctrl-C ends the program as an
// interrupt would, where the window stood deaf until the pipe ended.
TEST(WindowEndToEnd, KeysEndAWaitOnStandardInput)
{
    SKIP_UNLESS_XVFB();
    SKIP_UNLESS_INSTALLED("xdotool");
    const struct {
        const char* key;
        const char* status;
    } cases[] = {{"Escape", "0\n"}, {"ctrl+c", "130\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        XvfbDisplay display;
        ASSERT_FALSE(display.name().empty());
        ScratchFolder folder;
        folder.write("bc3.cfg", std::string("\x01\x00\x00", 3));
        ASSERT_EQ(mkfifo((folder.path() + "/pipe").c_str(), 0600), 0);
        std::system(("cd " + shell_quoted(folder.path()) +
                     " && (sleep 60 >pipe 2>/dev/null &) && (DISPLAY=" + display.name() +
                     " SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 " + BRINDLECAP_BINARY +
                     " --window - <pipe >out.txt 2>err.txt; echo $? "
                     ">status.part && mv status.part status) &")
                        .c_str());
        std::string xdotool = "DISPLAY=" + display.name() + " timeout 60 xdotool ";
        ASSERT_FALSE(command_output(xdotool + "search --sync --name '^Brindlecap$'").empty());
        command_output(xdotool + "key " + c.key);
        for (int attempt = 0; attempt < 600 && !folder.exists("status"); ++attempt) usleep(50000);
        EXPECT_EQ(folder.read("status"), c.status);
        EXPECT_EQ(folder.read("err.txt"), "");
    }
}

}  // namespace
