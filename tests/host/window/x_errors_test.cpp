// The X library's errors in a real process on a virtual display: an event
// sent to a window that is gone (as SDL's wake-up may be, when the program
// ends right after a key) lets the program go on; any other error still
// ends it as the X library's default handler does.
#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/window/x_errors.h"
#include "host/window/xvfb_display.h"

namespace {

constexpr Window NO_SUCH_WINDOW = 0x1234567;

// The exit status of a child that opens SDL's video as the window host does,
// then makes one failing request on a connection of its own.
int status_after(const std::string& display_name, void (*request)(Display*))
{
    pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", display_name.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        std::freopen("/dev/null", "w", stderr);
        let_wakeups_for_gone_windows_pass();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) _exit(2);
        Display* display = XOpenDisplay(display_name.c_str());
        if (display == nullptr) _exit(3);
        request(display);
        XSync(display, False);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void send_to_no_window(Display* display)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.format = 32;
    XSendEvent(display, NO_SUCH_WINDOW, False, NoEventMask, &event);
}

void destroy_no_window(Display* display) { XDestroyWindow(display, NO_SUCH_WINDOW); }

TEST(XErrors, AnEventForAGoneWindowPassesAndOtherErrorsStillEndTheProgram)
{
    SKIP_UNLESS_XVFB();
    XvfbDisplay display;
    ASSERT_FALSE(display.name().empty());
    EXPECT_EQ(status_after(display.name(), send_to_no_window), 0);
    EXPECT_EQ(status_after(display.name(), destroy_no_window), 1);
}

}  // namespace
