// The host that is the VGA: the emulated PC shown in a window of its own, dot
// for dot as the card drew it, with the card's 70 Hz clock, and the window's
// keyboard as the DOS keyboard.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "host/window/crt_picture.h"
#include "host/window/pacing.h"
#include "pixels/font.h"

// One frame put on the window, as the host's record keeps it.
struct presented_frame {
    uint64_t frame_us = 0;  // start of the 70 Hz frame it was shown for
    uint64_t shown_us = 0;  // when it was shown
    uint16_t display_start = 0;
    int scan_offset = 0;
    int rows = 0;
    bool characters_on = true;    // blink phase
    std::vector<uint8_t> pixels;  // colour indexes, when the record keeps them
};

// The newest frames the record keeps; older ones are let go.
constexpr size_t PRESENTED_FRAME_LIMIT = 4096;

class WindowHost : public Host {
public:
    // Opens the window. Null, with the reason in one line in `problem`, when
    // there is no display or no font; nothing is left open then.
    static std::unique_ptr<WindowHost> open(std::string& problem);
    ~WindowHost() override;

    int read_key_byte() override;
    bool key_waiting() override;
    bool wait_readable(int descriptor) override;
    void present(const Display& display) override;
    void wait_for_retrace() override;
    void sleep_ms(unsigned milliseconds) override;
    uint64_t now_microseconds() override;
    // DOS standard output is drawn through the emulated console, as DOS
    // does when its output is the screen.
    bool standard_output_is_console() const override { return true; }
    void standard_output(std::string_view text) override;
    [[noreturn]] void leave(int status) override;
    void show_crt_aspect(bool stretched) override;

    // Lines for standard error when the window has closed at the end.
    void set_farewell(std::string_view text);

    // The record of frames shown; with `keep_pixels` each keeps its dots.
    const std::deque<presented_frame>& presented() const { return presented_; }
    void keep_pixels(bool keep) { keep_pixels_ = keep; }
    bool full_screen() const;
    SDL_Window* window() const { return window_; }

protected:
    WindowHost() = default;
    bool create(std::string& problem);
    // Closes the window and the display connection; safe to call twice.
    void close_window();
    bool keys_queued() const { return !keys_.empty(); }

private:
    void run_until(uint64_t deadline_us, bool until_key);
    uint64_t next_wake(uint64_t now_us) const;
    void show_due_frame(uint64_t now_us);
    void handle(const SDL_Event& event);
    void handle_key(const SDL_KeyboardEvent& key);
    void toggle_full_screen();
    void put_on_window();
    void record(uint64_t now_us);
    [[noreturn]] void hang_up();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_height_ = 0;
    RomFonts rom_fonts_;

    crt_picture pending_;  // what the CRT shows now, from the last present()
    bool have_pending_ = false;
    uint64_t pending_due_us_ = NEVER;  // the retrace that will show it
    crt_picture shown_;                // what the window shows
    bool have_shown_ = false;
    bool picture_changed_ = false;  // since it was last drawn
    bool shown_characters_on_ = true;
    std::vector<uint8_t> indexes_;  // the shown frame's colour indexes
    int indexes_width_ = PICTURE_WIDTH;
    bool crt_aspect_ = false;  // the picture stretched to 4:3
    uint32_t colours_[DISPLAY_COLOURS] = {};

    std::deque<int> keys_;
    bool key_press_taken_ = false;  // its typed text is not typed again
    std::deque<presented_frame> presented_;
    bool keep_pixels_ = false;
    std::string farewell_;
};
