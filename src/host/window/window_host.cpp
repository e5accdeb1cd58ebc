#include "host/window/window_host.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "formats/cp437_text.h"
#include "host/window/key_map.h"
#include "host/window/scaling.h"
#include "host/window/x_errors.h"
#include "machine/keys.h"
#include "machine/text_mode.h"

namespace {

constexpr const char* WINDOW_TITLE = "Brindlecap";
constexpr int PICTURE_HEIGHT = VISIBLE_SCAN_LINES;  // 25 rows of 16 lines, or 50 of 8
constexpr uint64_t MICROSECONDS_PER_MILLISECOND = 1000;
// Closing the window ends the program as a hang-up of its terminal would.
constexpr int HANGUP_STATUS = 128 + SIGHUP;
// Ctrl-C during a wait on standard input ends it as an interrupt would.
constexpr int INTERRUPT_STATUS = 128 + SIGINT;
constexpr int DOS_EXTENDED_LEAD = KEY_EXTENDED;  // an extended key: 0, then its scan code
// SDL gives no descriptor to wait on beside standard input, so a wait on it
// looks at the input between spells of serving the window.
constexpr uint64_t INPUT_LOOK_MICROSECONDS = 50000;
constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr int RED_SHIFT = 16, GREEN_SHIFT = 8;

using steady = std::chrono::steady_clock;
// The host's clock starts near zero so that its frame ticks line up with it.
const steady::time_point clock_origin = steady::now();

uint64_t elapsed_microseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(steady::now() - clock_origin)
            .count());
}

std::string sdl_problem(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

void write_fully(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        ssize_t written = write(descriptor, text.data(), text.size());
        if (written <= 0) return;
        text.remove_prefix(static_cast<size_t>(written));
    }
}

// The first Ctrl-C or Esc among typed codes, the scan codes of extended
// keys passed over; 0 when there is none.
int first_wait_key(const std::deque<int>& codes)
{
    for (size_t index = 0; index < codes.size(); ++index) {
        if (codes[index] == DOS_EXTENDED_LEAD) {
            ++index;
        } else if (codes[index] == WAIT_INTERRUPT_KEY || codes[index] == WAIT_GIVE_UP_KEY) {
            return codes[index];
        }
    }
    return 0;
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::open(std::string& problem)
{
    std::unique_ptr<WindowHost> host(new WindowHost());
    if (!host->create(problem)) return nullptr;
    return host;
}

WindowHost::~WindowHost() { close_window(); }

// ---- Opening and closing.

bool WindowHost::create(std::string& problem)
{
    if (!rom_fonts_.load(problem)) return false;
    // Signals keep their usual meaning: the program's own handling of them
    // stays in charge, and only closing the window is a hang-up.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Dots become squares of whole pixels, never blurred.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    let_wakeups_for_gone_windows_pass();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        problem = sdl_problem("cannot open a window");
        return false;
    }
    SDL_Rect desktop;
    int scale = SDL_GetDisplayUsableBounds(0, &desktop) == 0
                    ? opening_scale(desktop.w, desktop.h, PICTURE_WIDTH, PICTURE_HEIGHT)
                    : 1;
    window_ = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               PICTURE_WIDTH * scale, PICTURE_HEIGHT * scale, SDL_WINDOW_RESIZABLE);
    // Without vsync: the card's 70 Hz comes from the host's clock, and a
    // present must never wait for the monitor's own rate.
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ != nullptr)
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, PICTURE_WIDTH, PICTURE_HEIGHT);
    if (texture_ == nullptr) {
        problem = sdl_problem("cannot open a window");
        return false;
    }
    texture_height_ = PICTURE_HEIGHT;
    SDL_StartTextInput();
    put_on_window();
    return true;
}

void WindowHost::close_window()
{
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

// ---- Frames: the picture at each retrace.

void WindowHost::present(const Display& display)
{
    crt_picture picture = capture_picture(display);
    if (have_pending_ && picture == pending_) return;
    pending_ = std::move(picture);
    have_pending_ = true;
    // The card shows a change at its next retrace; later changes before it
    // are shown there too.
    if (pending_due_us_ == NEVER) pending_due_us_ = next_frame_start(elapsed_microseconds());
}

uint64_t WindowHost::next_wake(uint64_t now_us) const
{
    uint64_t wake = pending_due_us_;
    if (!have_shown_) return wake;
    if (shows_blinking_cells(shown_))
        wake = std::min(wake, next_blink_change(now_us, CHARACTER_BLINK_FRAMES));
    return wake;
}

void WindowHost::show_due_frame(uint64_t now_us)
{
    if (pending_due_us_ != NEVER && now_us >= pending_due_us_) {
        if (!have_shown_ || pending_ != shown_) {
            shown_ = pending_;
            picture_changed_ = true;
        }
        have_shown_ = true;
        pending_due_us_ = NEVER;
    }
    if (!have_shown_) return;
    uint64_t frame = frame_start(now_us);
    // The phase matters only while a blinking cell is on the screen.
    bool characters_on =
        !shows_blinking_cells(shown_) || blink_phase_on(frame, CHARACTER_BLINK_FRAMES);
    if (!picture_changed_ && characters_on == shown_characters_on_) return;
    picture_changed_ = false;
    shown_characters_on_ = characters_on;
    indexes_width_ = shown_.width();
    indexes_.resize(static_cast<size_t>(indexes_width_) * shown_.height());
    for (int colour = 0; colour < DISPLAY_COLOURS; ++colour) {
        const DisplayColour& rgb = shown_.colours[colour];
        colours_[colour] =
            OPAQUE | uint32_t{rgb.red} << RED_SHIFT | uint32_t{rgb.green} << GREEN_SHIFT | rgb.blue;
    }
    // The cursor stands still: its blink would wake an idle viewer nine times
    // a second, wherever the console left it.
    paint_crt_picture(shown_, rom_fonts_.for_height(shown_.cell_height), characters_on, true,
                      indexes_.data());
    put_on_window();
    record(now_us);
}

void WindowHost::put_on_window()
{
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    if (!indexes_.empty()) {
        int width = indexes_width_;
        int height = static_cast<int>(indexes_.size() / width);
        void* target = nullptr;
        int pitch = 0;
        if (height <= texture_height_ && SDL_LockTexture(texture_, nullptr, &target, &pitch) == 0) {
            for (int y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) + y * pitch);
                const uint8_t* index = indexes_.data() + static_cast<size_t>(y) * width;
                for (int x = 0; x < width; ++x) row[x] = colours_[index[x]];
            }
            SDL_UnlockTexture(texture_);
        }
        // A CRT showed 400 lines as tall as 480 square pixels would be.
        int shown_height = crt_aspect_ ? height * CRT_LINES / TEXT_MODE_LINES : height;
        viewport place = fit_picture(output_width, output_height, width, shown_height);
        SDL_Rect source{0, 0, width, height};
        SDL_Rect destination{place.x, place.y, place.width, place.height};
        SDL_RenderCopy(renderer_, texture_, &source, &destination);
    }
    SDL_RenderPresent(renderer_);
}

void WindowHost::record(uint64_t now_us)
{
    if (presented_.size() == PRESENTED_FRAME_LIMIT) presented_.pop_front();
    presented_frame frame;
    frame.frame_us = frame_start(now_us);
    frame.shown_us = now_us;
    frame.display_start = shown_.display_start;
    frame.scan_offset = shown_.scan_offset;
    frame.rows = shown_.rows;
    frame.characters_on = shown_characters_on_;
    if (keep_pixels_) frame.pixels = indexes_;
    presented_.push_back(std::move(frame));
}

// ---- Waiting: for a retrace, a delay or a key, asleep until something is due.

void WindowHost::run_until(uint64_t deadline_us, bool until_key)
{
    for (;;) {
        uint64_t now_us = elapsed_microseconds();
        show_due_frame(now_us);
        if (until_key && !keys_.empty()) return;
        if (!until_key && now_us >= deadline_us) return;
        uint64_t wake = std::min(until_key ? NEVER : deadline_us, next_wake(now_us));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, wait_milliseconds(now_us, wake)) != 0) handle(event);
    }
}

uint64_t WindowHost::now_microseconds() { return elapsed_microseconds(); }

void WindowHost::wait_for_retrace() { run_until(next_frame_start(elapsed_microseconds()), false); }

void WindowHost::sleep_ms(unsigned milliseconds)
{
    run_until(elapsed_microseconds() + milliseconds * MICROSECONDS_PER_MILLISECOND, false);
}

int WindowHost::read_key_byte()
{
    run_until(NEVER, true);
    int key = keys_.front();
    keys_.pop_front();
    return key;
}

// The events already there are handled without waiting: the frame that is
// due goes out, and keys typed meanwhile are queued.
bool WindowHost::key_waiting()
{
    show_due_frame(elapsed_microseconds());
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
    return !keys_.empty();
}

// The window stays drawn, closable and heard while standard input is slow.
bool WindowHost::wait_readable(int descriptor)
{
    for (;;) {
        pollfd watched{descriptor, POLLIN, 0};
        bool readable = poll(&watched, 1, 0) > 0;
        if (readable) {
            key_waiting();
        } else {
            run_until(elapsed_microseconds() + INPUT_LOOK_MICROSECONDS, false);
        }
        int key = first_wait_key(keys_);
        if (key == WAIT_INTERRUPT_KEY) leave(INTERRUPT_STATUS);
        if (key == WAIT_GIVE_UP_KEY) return false;
        if (readable) return true;
    }
}

// ---- Events.

void WindowHost::handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT: hang_up();
    case SDL_KEYDOWN: handle_key(event.key); break;
    case SDL_TEXTINPUT:
        if (!key_press_taken_) {
            std::vector<int> codes;
            map_typed_text(event.text.text, codes);
            keys_.insert(keys_.end(), codes.begin(), codes.end());
        }
        key_press_taken_ = false;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) hang_up();
        // Resized, uncovered or restored: the same frame, placed anew.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_EXPOSED)
            put_on_window();
        break;
    default: break;
    }
}

void WindowHost::handle_key(const SDL_KeyboardEvent& key)
{
    std::vector<int> codes;
    key_action action = map_key_press(key.keysym.sym, key.keysym.mod, codes);
    // A key that gave its codes here must not type its character as well.
    key_press_taken_ = action != key_action::none;
    if (action == key_action::toggle_full_screen) toggle_full_screen();
    keys_.insert(keys_.end(), codes.begin(), codes.end());
}

bool WindowHost::full_screen() const
{
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void WindowHost::toggle_full_screen()
{
    bool full = !full_screen();
    SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
    put_on_window();
}

// ---- The end.

void WindowHost::hang_up()
{
    leave(HANGUP_STATUS);
    std::abort();  // a leave() that returns is a fault of the host
}

void WindowHost::standard_output(std::string_view text)
{
    write_fully(STDOUT_FILENO, printable_text(text, descriptor_text_encoding(STDOUT_FILENO)));
}

void WindowHost::show_crt_aspect(bool stretched)
{
    if (stretched == crt_aspect_) return;
    crt_aspect_ = stretched;
    put_on_window();
}

void WindowHost::set_farewell(std::string_view text)
{
    farewell_ = printable_text(text, descriptor_text_encoding(STDERR_FILENO));
}

void WindowHost::leave(int status)
{
    close_window();
    write_fully(STDERR_FILENO, farewell_);
    std::exit(status);
}
