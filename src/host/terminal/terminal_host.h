// The host users run: the emulated PC shown on the terminal it was started
// from, with that terminal's keyboard.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "formats/cp437_text.h"
#include "host/terminal/colour.h"
#include "host/terminal/frame.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/key_queue.h"
#include "host/terminal/small_terminal.h"

class TerminalHost : public Host {
public:
    // Takes the controlling terminal. Null, with the reason in `problem`, when
    // the process has none (`terminal_found` false), or has one whose TERM is
    // unset or names a terminal that cannot draw the screen; then the
    // terminal and the process are untouched. Glyphs and text go out as
    // UTF-8 only when the locale's character set is UTF-8.
    static std::unique_ptr<TerminalHost> open(std::string& problem, bool& terminal_found);
    ~TerminalHost() override;

    int read_key_byte() override;
    bool key_waiting() override;
    void present(const Display& display) override;
    void wait_for_retrace() override;
    void sleep_ms(unsigned milliseconds) override;
    uint64_t now_microseconds() override;
    bool standard_output_is_console() const override;
    void standard_output(std::string_view text) override;
    void bell() override;
    void check_break() override;
    bool wait_readable(int descriptor) override;
    void show_title(std::string_view title, std::string_view author,
                    std::string_view group) override;
    void restore_title() override;
    [[noreturn]] void leave(int status) override;

    // Lines for standard error once the terminal has been given back at the
    // end. Bytes that a terminal would act on are shown as '?'.
    void set_farewell(std::string_view text);

    // Shows `text` on the last row for a while, as the small-terminal notice.
    void show_notice(std::string_view text);

protected:
    explicit TerminalHost(TextEncoding text);
    // Opens the controlling terminal as open() does, without taking it:
    // false with the reason in `problem` when it cannot show the screen.
    static bool open_terminal(std::string& problem, bool& terminal_found, TextEncoding& text);
    // Bytes read from the terminal before the host took its input, as keys.
    void take_typed_bytes(std::string_view bytes);
    // Draws the screen of the last present() on the terminal; a host that
    // draws otherwise (pixels) replaces it.
    virtual void redraw();
    // After a stop, a resume or a resize: what the terminal shows is unknown.
    virtual void terminal_changed() {}
    // Whether the screen shows a blinking cell: then the blink timer runs.
    virtual bool blinking_shown() const;
    // A time (on the host's clock) at which redraw() must be called again
    // even without a key, or 0 for none.
    virtual uint64_t redraw_due_us() const { return 0; }
    int terminal_rows() const { return terminal_rows_; }
    int terminal_columns() const { return terminal_columns_; }
    static bool blink_on(uint64_t now_us);
    static uint64_t clock_us();

private:
    void serve_signals();
    void update_notice(uint64_t now_us);
    int poll_timeout_ms(uint64_t now_us) const;
    bool wait_for_input(const struct timespec* timeout);
    bool wait_beside_terminal(int descriptor);
    void read_terminal(uint64_t now_us, bool program_busy);
    void queue_decoded(uint64_t now_us, bool program_busy);
    void suspend();
    void forget_and_redraw();
    void sleep_until(uint64_t deadline_us);
    [[noreturn]] void end_by_signal(int signal_number);

    ColourDepth depth_;
    TextEncoding text_;
    bool output_is_terminal_;
    int terminal_rows_ = 0;
    int terminal_columns_ = 0;
    Screen screen_;  // what the CRT showed at the last present()
    bool have_screen_ = false;
    Frame shown_;  // what the terminal shows now
    bool shown_known_ = false;
    ScreenWindow window_;  // the rows shown when the terminal is too short
    bool was_too_small_ = false;
    bool resized_ = false;          // since the last look at the notice
    uint64_t notice_until_us_ = 0;  // the small-terminal notice shows until then
    std::string notice_text_;       // a notice other than the small terminal's
    KeyDecoder decoder_;
    std::vector<int> decoded_;  // key codes the decoder gave, not yet queued
    KeyQueue queue_;
    int scan_code_waiting_ = NO_QUEUED_KEY;  // the second code of an extended key
    std::string farewell_;
};
