// The window host under a virtual X display, with the program in it: keys go
// in as the window's events, and what the window shows comes out of the X
// server itself and of the host's record of the frames it presented.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/vga.h"
#include "host/window/window_host.h"
#include "host/window/xvfb_display.h"
#include "pixels/palette.h"
#include "program/shell/shell.h"
#include "support/sauce_block.h"
#include "support/scratch_folder.h"

// SDL loads the X and GL drivers at run time and unloads them at its end;
// the few objects they keep to the exit then have no module left to be named
// or suppressed by. Under the leak checker a window test's own allocations
// are let be; every suite without a window is checked as before.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace {

struct program_left {
    int status;
};
struct script_ended {};

// The window host with keys from a script: whenever the program waits for a
// key and none is queued, the frame it drew is let reach the window and the
// next step runs; a step pushes window events or looks at the window.
class ScriptedWindowHost : public WindowHost {
public:
    static std::unique_ptr<ScriptedWindowHost> open(std::string& problem)
    {
        std::unique_ptr<ScriptedWindowHost> host(new ScriptedWindowHost());
        if (!host->create(problem)) return nullptr;
        host->keep_pixels(true);
        return host;
    }

    int read_key_byte() override
    {
        while (!keys_queued()) {
            wait_for_retrace();
            if (steps.empty()) throw script_ended{};
            std::function<void()> step = steps.front();
            steps.pop_front();
            step();
            // The events are handled as frames go by; a late wake-up may
            // find a frame's time already over, so until none is left.
            do {
                wait_for_retrace();
            } while (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE);
        }
        return WindowHost::read_key_byte();
    }

    [[noreturn]] void leave(int status) override
    {
        close_window();
        throw program_left{status};
    }

    std::deque<std::function<void()>> steps;
};

void push_key(SDL_Keycode key, uint16_t modifiers = KMOD_NONE)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

// Each character as the window gives it: its key, then its typed text.
void push_text(const std::string& utf8_characters)
{
    for (size_t at = 0; at < utf8_characters.size();) {
        size_t length = 1;
        while (at + length < utf8_characters.size() &&
               (static_cast<uint8_t>(utf8_characters[at + length]) & 0xC0) == 0x80)
            ++length;
        push_key(static_cast<uint8_t>(utf8_characters[at]) < 0x80 ? utf8_characters[at] : 0);
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        utf8_characters.copy(event.text.text, length, at);
        SDL_PushEvent(&event);
        at += length;
    }
}

class WindowHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (__lsan_disable != nullptr) __lsan_disable();
        SKIP_UNLESS_XVFB();
        xvfb = std::make_unique<XvfbDisplay>();
        ASSERT_FALSE(xvfb->name().empty()) << "Xvfb did not start";
        setenv("DISPLAY", xvfb->name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (with_window_manager()) {
            SKIP_UNLESS_INSTALLED("evilwm");
            ASSERT_TRUE(xvfb->start_window_manager()) << "evilwm did not start";
        }
        std::string problem;
        host = ScriptedWindowHost::open(problem);
        ASSERT_TRUE(host) << problem;
        folder.write("bc3.cfg", std::string("\x01\x00\x00", 3));  // Cheap, 80x25, no frontend
    }

    // Full screen is the window manager's to give.
    virtual bool with_window_manager() const { return false; }

    // The whole program with these arguments; its exit status, or -1 when
    // the script ran out while it waited for a key.
    int run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "brindlecap");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        attach_host(host.get());
        reset_console();
        reset_program_state();
        try {
            dos_exit(brindlecap_main(static_cast<int>(arguments.size()), argv.data()));
        } catch (const program_left& left) {
            return left.status;
        } catch (const script_ended&) {
        }
        return -1;
    }

    void TearDown() override
    {
        host.reset();
        if (__lsan_enable != nullptr) __lsan_enable();
    }

    void step(std::function<void()> action) { host->steps.push_back(std::move(action)); }

    // The CRT as the console holds it now, drawn as the window must show it.
    // Blinking cells as in the blink phase of the frame last shown.
    std::vector<uint8_t> expected_dots(const vga_font& font) const
    {
        crt_picture picture = capture_picture(current_display());
        expected_width = picture.width();
        std::vector<uint8_t> dots(static_cast<size_t>(expected_width) * picture.height());
        bool characters_on = host->presented().empty() || host->presented().back().characters_on;
        paint_crt_picture(picture, font, characters_on, true, dots.data());
        return dots;
    }

    // Compares the X server's screen with the frame's dots at the window's
    // place (and `inset` within it); the number of screen pixels that differ.
    // The server may draw a moment after the host has sent the frame.
    size_t differences_on_screen(const std::vector<uint8_t>& dots, int inset_x = 0,
                                 int inset_y = 0) const
    {
        constexpr int ATTEMPTS = 250;
        constexpr unsigned PAUSE_US = 20000;
        size_t differing = SIZE_MAX;
        for (int attempt = 0; attempt < ATTEMPTS && differing != 0; ++attempt) {
            if (attempt > 0) usleep(PAUSE_US);
            differing = differences_once(dots, inset_x, inset_y);
        }
        return differing;
    }

    size_t differences_once(const std::vector<uint8_t>& dots, int inset_x, int inset_y) const
    {
        int x = 0, y = 0;
        SDL_GetWindowPosition(host->window(), &x, &y);
        x += inset_x;
        y += inset_y;
        std::vector<uint8_t> screen = xvfb->screenshot();
        if (screen.size() != static_cast<size_t>(XVFB_WIDTH) * XVFB_HEIGHT * 3) return SIZE_MAX;
        size_t differing = 0;
        int height = static_cast<int>(dots.size() / expected_width);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < expected_width; ++column) {
                const uint8_t* rgb = VGA_PALETTE[dots[row * expected_width + column]];
                const uint8_t* shown = &screen[((y + row) * XVFB_WIDTH + x + column) * 3];
                if (std::memcmp(rgb, shown, 3) != 0) ++differing;
            }
        return differing;
    }

    std::unique_ptr<XvfbDisplay> xvfb;
    std::unique_ptr<ScriptedWindowHost> host;
    ScratchFolder folder;
    // Dots a line of the frame expected_dots() drew last: 720, or 640 in
    // 8-dot letters.
    mutable int expected_width = PICTURE_WIDTH;
};

std::string picture_of_lines(int lines)
{
    std::string bytes;
    for (int row = 0; row < lines; ++row)
        bytes += "\x1b[" + std::to_string(31 + row % 7) + "mrow " + std::to_string(row) + "\r\n";
    return bytes;
}

}  // namespace

namespace {

vga_font loaded_font(int height)
{
    vga_font font;
    std::string problem;
    EXPECT_TRUE(load_vga_font(height, font, problem)) << problem;
    return font;
}

TEST_F(WindowHostTest, FirstFrameOfACorpusPictureIsTheRenderersDotForDot)
{
    std::string picture = std::string(BRINDLECAP_CORPUS) + "/adv__adverts__agency.ans";
    if (access(picture.c_str(), R_OK) != 0) GTEST_SKIP() << "the corpus is not here";
    vga_font font = loaded_font(16);
    std::vector<uint8_t> expected;
    size_t differing = SIZE_MAX;
    step([&] {
        expected = expected_dots(font);
        // The narrower picture of 8-dot letters stands in the window's middle.
        int window_width = 0, window_height = 0;
        SDL_GetWindowSize(host->window(), &window_width, &window_height);
        differing = differences_on_screen(expected, (window_width - expected_width) / 2);
    });
    EXPECT_EQ(run({picture}), -1);
    EXPECT_EQ(differing, 0u);
    ASSERT_FALSE(host->presented().empty());
    EXPECT_EQ(host->presented().back().pixels, expected);
    EXPECT_EQ(expected.size(), 640u * 400) << "its SAUCE record asks for 8-dot letters";
}

// Down in Cheap at speed 1: fifteen frames, each one scan line higher, at
// fifteen retraces one after another, then the picture on whole rows a
// row further down the page.
TEST_F(WindowHostTest, CheapScrollPresentsOneScanLinePerRetrace)
{
    folder.write("lines.ans", picture_of_lines(60));
    size_t before = 0;
    step([&] {
        before = host->presented().size();
        push_key(SDLK_DOWN);
    });
    EXPECT_EQ(run({"lines.ans"}), -1);
    const std::deque<presented_frame>& frames = host->presented();
    ASSERT_GT(before, 0u);
    ASSERT_EQ(frames.size() - before, 16u);
    const presented_frame& still = frames[before - 1];
    for (int step = 1; step <= 16; ++step) {
        SCOPED_TRACE(step);
        const presented_frame& frame = frames[before + step - 1];
        EXPECT_EQ(frame.scan_offset, step % 16);
        EXPECT_EQ(frame.display_start, step < 16 ? 0 : 80);
        EXPECT_GT(frame.frame_us, frames[before + step - 2].frame_us);
        // The picture has risen by `step` scan lines, dot for dot.
        size_t risen = static_cast<size_t>(step) * PICTURE_WIDTH;
        ASSERT_EQ(frame.pixels.size(), still.pixels.size());
        EXPECT_TRUE(
            std::equal(still.pixels.begin() + risen, still.pixels.end(), frame.pixels.begin()));
    }
}

// A binary text picture 202 columns wide, every column its own glyph and
// colour, so that any sideways move shows.
std::string wide_bin(int rows)
{
    constexpr int COLUMNS = 202;
    std::string bytes;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < COLUMNS; ++column) {
            bytes += static_cast<char>(0x21 + column % 90);
            bytes += static_cast<char>(1 + (row + column) % 15);
        }
    sauce_fields bin;
    bin.data_type = 5;
    bin.file_type = COLUMNS / 2;
    return bytes + sauce_block(bin);
}

// Right then Left in Cheap at speed 1, in 9-dot letters: eight frames, each
// a dot further left, then the picture on whole cells a column on; then the
// same way back, a dot a frame. Every frame is the first one moved, dot for
// dot, with the next column coming in at the right.
TEST_F(WindowHostTest, AWideBinPansSidewaysADotAFrame)
{
    folder.write("wide.bin", wide_bin(40));
    size_t before = 0;
    std::vector<uint8_t> expected;
    size_t differing = SIZE_MAX;
    vga_font font = loaded_font(16);
    step([&] {
        before = host->presented().size();
        push_key(SDLK_RIGHT);
    });
    step([&] {
        expected = expected_dots(font);
        differing = differences_on_screen(expected);
        push_key(SDLK_LEFT);
    });
    EXPECT_EQ(run({"wide.bin"}), -1);
    EXPECT_EQ(differing, 0u) << "the window shows the frame a column on";
    const std::deque<presented_frame>& frames = host->presented();
    const std::vector<int> shifts = {1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    ASSERT_GT(before, 0u);
    ASSERT_EQ(frames.size() - before, shifts.size());
    const presented_frame& still = frames[before - 1];
    ASSERT_EQ(still.pixels.size(), static_cast<size_t>(PICTURE_WIDTH) * 400);
    for (size_t i = 0; i < shifts.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "frame " << i << ", " << shifts[i] << " dots");
        const presented_frame& frame = frames[before + i];
        EXPECT_EQ(frame.display_start, shifts[i] == 9 ? 1 : 0);
        ASSERT_EQ(frame.pixels.size(), still.pixels.size());
        for (int y = 0; y < 400; ++y) {
            const uint8_t* line = &frame.pixels[static_cast<size_t>(y) * PICTURE_WIDTH];
            const uint8_t* still_line = &still.pixels[static_cast<size_t>(y) * PICTURE_WIDTH];
            ASSERT_TRUE(std::equal(line, line + PICTURE_WIDTH - shifts[i], still_line + shifts[i]))
                << "line " << y;
        }
    }
    EXPECT_EQ(frames[before + 8].pixels, expected) << "a column on, the 81st column at the right";
}

TEST_F(WindowHostTest, HelpAndStatusPanelsAreShown)
{
    folder.write("lines.ans", picture_of_lines(60));
    vga_font font = loaded_font(16);
    std::vector<size_t> differing;
    std::vector<std::vector<uint8_t>> shown;
    auto look = [&] {
        shown.push_back(expected_dots(font));
        differing.push_back(differences_on_screen(shown.back()));
    };
    step([&] {
        look();
        push_key(SDLK_F1);
    });
    step([&] {
        look();
        push_key(SDLK_ESCAPE);
    });
    step([&] { push_text("s"); });
    step([&] {
        look();
        push_key(SDLK_ESCAPE);
    });
    step(look);
    EXPECT_EQ(run({"lines.ans"}), -1);
    EXPECT_EQ(differing, std::vector<size_t>(4, 0));
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[1], shown[0]);  // the help panel
    EXPECT_NE(shown[2], shown[0]);  // the status panel
    EXPECT_NE(shown[2], shown[1]);
    EXPECT_EQ(shown[3], shown[0]);  // closed again
}

TEST_F(WindowHostTest, FiftyRowsInEightLineCells)
{
    folder.write("lines.ans", picture_of_lines(60));
    vga_font font = loaded_font(8);
    std::vector<uint8_t> expected;
    size_t differing = SIZE_MAX;
    step([&] { push_text("m"); });
    step([&] {
        expected = expected_dots(font);
        differing = differences_on_screen(expected);
    });
    EXPECT_EQ(run({"lines.ans"}), -1);
    EXPECT_EQ(differing, 0u);
    ASSERT_FALSE(host->presented().empty());
    EXPECT_EQ(host->presented().back().rows, 50);
    EXPECT_EQ(screen_rows(), 50);
    EXPECT_EQ(expected.size(), 720u * 400);
}

class FullScreenTest : public WindowHostTest {
protected:
    bool with_window_manager() const override { return true; }
};

TEST_F(FullScreenTest, AltEnterTogglesFullScreenWithThePictureCentred)
{
    folder.write("lines.ans", picture_of_lines(60));
    vga_font font = loaded_font(16);
    bool full = false, windowed_again = true;
    int width = 0, height = 0;
    size_t differing = SIZE_MAX;
    step([&] { push_key(SDLK_RETURN, KMOD_LALT); });
    step([&] {
        full = host->full_screen();
        SDL_GetWindowSize(host->window(), &width, &height);
        // 1024x768 holds the picture once, in the middle.
        differing = differences_on_screen(expected_dots(font), (1024 - 720) / 2, (768 - 400) / 2);
        push_key(SDLK_F11);
    });
    step([&] { windowed_again = !host->full_screen(); });
    EXPECT_EQ(run({"lines.ans"}), -1);
    EXPECT_TRUE(full);
    EXPECT_EQ(width, XVFB_WIDTH);
    EXPECT_EQ(height, XVFB_HEIGHT);
    EXPECT_EQ(differing, 0u);
    EXPECT_TRUE(windowed_again);
}

// Closing the window in the middle of the adder's dialogue ends the program
// as a hang-up does: status 128 + SIGHUP, and the file as it was.
TEST_F(WindowHostTest, ClosingTheWindowEndsTheProgramLikeAHangUp)
{
    const std::string picture = picture_of_lines(3);
    folder.write("pic.ans", picture);
    step([&] { push_text("Ann"); });
    step([&] {
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = SDL_GetWindowID(host->window());
        SDL_PushEvent(&close);
    });
    EXPECT_EQ(run({"-A", "pic.ans"}), 128 + SIGHUP);
    EXPECT_EQ(folder.read("pic.ans"), picture);
    EXPECT_EQ(host->window(), nullptr);
}

// The adder's dialogue typed as window text: letters outside ASCII land as
// their code-page-437 bytes, and the record is appended whole.
TEST_F(WindowHostTest, AuthorCodeTypedInTheAdder)
{
    const std::string picture = picture_of_lines(3);
    folder.write("pic.ans", picture);
    step([&] {
        push_text("Zo\xC3\xAB \xC3\x84rt\xE2\x82\xAC");  // Zoë Ärt, and a euro sign it lacks
        push_key(SDLK_RETURN);
        push_text("5");
        push_text("Dawn");
        push_key(SDLK_RETURN);
        push_text("y");
    });
    EXPECT_EQ(run({"-A", "pic.ans"}), 0);
    std::string author = std::string("Zo\x89 \x8Ert") + std::string(30 - 7, '\0');
    std::string description = "Dawn" + std::string(26, '\0');
    EXPECT_EQ(folder.read("pic.ans"), picture + "\x1a" + author + '\x01' + description + '\x01');
}

}  // namespace
