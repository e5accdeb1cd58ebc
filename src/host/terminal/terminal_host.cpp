#include "host/terminal/terminal_host.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console/vga.h"
#include "formats/cp437_text.h"
#include "host/terminal/render.h"
#include "host/terminal/title.h"
#include "host/terminal/tty.h"
#include "machine/keys.h"

namespace {

constexpr uint64_t MICROSECONDS_PER_SECOND = 1000000;
constexpr uint64_t MICROSECONDS_PER_MILLISECOND = 1000;
constexpr uint64_t NANOSECONDS_PER_MICROSECOND = 1000;
// The VGA blinks at 16 frames on, 16 frames off.
constexpr uint64_t BLINK_FRAMES = 16;
constexpr uint64_t BLINK_PHASE_MICROSECONDS = BLINK_FRAMES * FRAME_MICROSECONDS;
constexpr int SHELL_SIGNAL_STATUS_BASE = 128;
constexpr size_t READ_CHUNK = 256;
constexpr int WAIT_FOREVER = -1;
constexpr const char* BELL = "\a";
// Ctrl-Z: as in every terminal program, it suspends; raw mode leaves it to us.
constexpr int CTRL_Z = 0x1A;
constexpr int SCAN_CODE_MASK = 0xFF;
constexpr int EXTENDED_KEY_LEAD = KEY_EXTENDED;  // DOS gives 0, then the scan code

uint64_t monotonic_microseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * MICROSECONDS_PER_SECOND +
           static_cast<uint64_t>(now.tv_nsec) / NANOSECONDS_PER_MICROSECOND;
}

// The host's clock starts near zero so that its frame ticks line up with it.
const uint64_t clock_origin = monotonic_microseconds();

uint64_t elapsed_microseconds() { return monotonic_microseconds() - clock_origin; }

uint64_t to_milliseconds(uint64_t microseconds)
{
    return microseconds / MICROSECONDS_PER_MILLISECOND;
}

timespec as_timespec(uint64_t microseconds)
{
    timespec when;
    when.tv_sec = static_cast<time_t>(microseconds / MICROSECONDS_PER_SECOND);
    when.tv_nsec =
        static_cast<long>(microseconds % MICROSECONDS_PER_SECOND * NANOSECONDS_PER_MICROSECOND);
    return when;
}

// TERM values that promise none of the sequences the screen is drawn with.
constexpr const char* UNFIT_TERMINAL_TYPES[] = {"dumb"};

// Why a terminal of type `type` (null: TERM not set) cannot show the
// screen, or an empty text when it can.
std::string unfit_terminal_problem(const char* type, TextEncoding encoding)
{
    if (type == nullptr || type[0] == '\0')
        return "TERM is not set, so the terminal's kind is unknown; set it to the "
               "terminal's name (for example TERM=xterm-256color)";
    for (const char* unfit : UNFIT_TERMINAL_TYPES)
        if (std::strcmp(type, unfit) == 0)
            return "the terminal (TERM=" + printable_field(type, encoding) +
                   ") cannot position the cursor or show colours";
    return "";
}

}  // namespace

bool TerminalHost::open_terminal(std::string& problem, bool& terminal_found, TextEncoding& text)
{
    terminal_found = tty_open(problem);
    if (!terminal_found) return false;
    text = locale_text_encoding();
    problem = unfit_terminal_problem(std::getenv("TERM"), text);
    if (problem.empty()) return true;
    tty_close();
    return false;
}

std::unique_ptr<TerminalHost> TerminalHost::open(std::string& problem, bool& terminal_found)
{
    TextEncoding text = TextEncoding::utf8;
    if (!open_terminal(problem, terminal_found, text)) return nullptr;
    std::unique_ptr<TerminalHost> host(new TerminalHost(text));
    tty_take();
    return host;
}

TerminalHost::TerminalHost(TextEncoding text)
    : depth_(colour_depth_from(std::getenv("COLORTERM"), std::getenv("TERM"))),
      text_(text),
      output_is_terminal_(isatty(STDOUT_FILENO) == 1)
{
    TerminalSize size = tty_size();
    terminal_rows_ = size.rows;
    terminal_columns_ = size.columns;
}

TerminalHost::~TerminalHost() { tty_give_back(); }

// ---- Signals: the handlers only note them; the work is done here, between
// the program's own steps.

void TerminalHost::serve_signals()
{
    if (!tty_signals_pending()) return;
    SignalRequests requests = tty_take_signals();
    if (requests.terminate != 0) end_by_signal(requests.terminate);
    if (requests.stop) tty_suspend();
    if (requests.resumed && !requests.stop) tty_take();
    if (requests.resized) {
        TerminalSize size = tty_size();
        terminal_rows_ = size.rows;
        terminal_columns_ = size.columns;
        resized_ = true;
    }
    forget_and_redraw();
}

// After a stop, a resume or a resize the terminal's content is unknown.
void TerminalHost::forget_and_redraw()
{
    shown_known_ = false;
    terminal_changed();
    if (have_screen_) redraw();
}

void TerminalHost::suspend()
{
    tty_suspend();
    forget_and_redraw();
}

void TerminalHost::end_by_signal(int signal_number)
{
    tty_give_back();
    std::exit(SHELL_SIGNAL_STATUS_BASE + signal_number);
}

// ---- Drawing.

bool TerminalHost::blink_on(uint64_t now_us) { return (now_us / BLINK_PHASE_MICROSECONDS) % 2 == 0; }

uint64_t TerminalHost::clock_us() { return elapsed_microseconds(); }

bool TerminalHost::blinking_shown() const
{
    return shows_blinking(screen_, terminal_rows_, terminal_columns_,
                          window_.first_row(terminal_rows_));
}

void TerminalHost::show_notice(std::string_view text)
{
    notice_text_ = std::string(text);
    notice_until_us_ = elapsed_microseconds() + SMALL_TERMINAL_NOTICE_MS * MICROSECONDS_PER_MILLISECOND;
}

// The notice comes when the terminal turns out too small for the screen,
// and again after every resize that leaves it so.
void TerminalHost::update_notice(uint64_t now_us)
{
    bool too_small = terminal_too_small(screen_, terminal_rows_, terminal_columns_);
    if (too_small && (!was_too_small_ || resized_))
        notice_until_us_ = now_us + SMALL_TERMINAL_NOTICE_MS * MICROSECONDS_PER_MILLISECOND;
    was_too_small_ = too_small;
    resized_ = false;
}

void TerminalHost::redraw()
{
    uint64_t now_us = elapsed_microseconds();
    update_notice(now_us);
    Frame next = compose_frame(screen_, blink_on(now_us), terminal_rows_, terminal_columns_,
                               window_.first_row(terminal_rows_));
    if (now_us >= notice_until_us_) notice_text_.clear();
    if (now_us < notice_until_us_)
        overlay_notice(next, notice_text_.empty() ? small_terminal_notice(screen_, terminal_rows_,
                                                                          terminal_columns_)
                                                  : notice_text_);
    // A frame cut short leaves the terminal showing something unknown.
    shown_known_ = tty_write(render_frame(shown_known_ ? &shown_ : nullptr, next, depth_, text_));
    shown_ = std::move(next);
}

void TerminalHost::present(const Display& display)
{
    screen_ = capture_screen(display);
    window_.follow(screen_);
    have_screen_ = true;
    serve_signals();
    redraw();
}

// ---- Keys.

namespace {
// Milliseconds from now to a later time, rounded up so that a wake-up is
// never early; folded into a timeout where -1 means none yet.
int64_t sooner(int64_t timeout, uint64_t now_us, uint64_t deadline_us)
{
    auto wait = static_cast<int64_t>((deadline_us - now_us + MICROSECONDS_PER_MILLISECOND - 1) /
                                     MICROSECONDS_PER_MILLISECOND);
    return timeout < 0 ? wait : std::min(timeout, wait);
}
}  // namespace

int TerminalHost::poll_timeout_ms(uint64_t now_us) const
{
    int64_t timeout = decoder_.ms_until_expiry(to_milliseconds(now_us));
    if (now_us < notice_until_us_) timeout = sooner(timeout, now_us, notice_until_us_);
    if (have_screen_ && blinking_shown()) {
        uint64_t next_phase = (now_us / BLINK_PHASE_MICROSECONDS + 1) * BLINK_PHASE_MICROSECONDS;
        timeout = sooner(timeout, now_us, next_phase);
    }
    uint64_t due_us = redraw_due_us();
    if (due_us != 0) timeout = sooner(timeout, now_us, std::max(due_us, now_us));
    return timeout < 0 ? WAIT_FOREVER : static_cast<int>(timeout);
}

// Waits until the terminal has input or a signal comes, at most `timeout`
// (null: as long as it takes). True when the terminal has input.
bool TerminalHost::wait_for_input(const timespec* timeout)
{
    std::array<pollfd, 2> watched = {
        {{tty_descriptor(), POLLIN, 0}, {tty_signal_descriptor(), POLLIN, 0}}};
    int ready = ppoll(watched.data(), watched.size(), timeout, nullptr);
    return ready > 0 && watched[0].revents != 0;
}

void TerminalHost::read_terminal(uint64_t now_us, bool program_busy)
{
    std::array<uint8_t, READ_CHUNK> bytes;
    ssize_t count = read(tty_descriptor(), bytes.data(), bytes.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // The terminal has gone away: no key will ever come.
    if (count <= 0) end_by_signal(SIGHUP);
    for (ssize_t index = 0; index < count; ++index)
        decoder_.feed(bytes[index], to_milliseconds(now_us), decoded_);
    queue_decoded(now_us, program_busy);
}

void TerminalHost::take_typed_bytes(std::string_view bytes)
{
    uint64_t now_us = elapsed_microseconds();
    for (char byte : bytes)
        decoder_.feed(static_cast<uint8_t>(byte), to_milliseconds(now_us), decoded_);
    queue_decoded(now_us, false);
}

// The decoder's codes become whole keys in the queue; an extended key's 0
// and scan code always come out of the decoder together.
void TerminalHost::queue_decoded(uint64_t now_us, bool program_busy)
{
    for (size_t index = 0; index < decoded_.size(); ++index) {
        int key = decoded_[index];
        if (key == EXTENDED_KEY_LEAD && index + 1 < decoded_.size())
            key = QUEUED_EXTENDED_KEY | decoded_[++index];
        if (key == CTRL_Z) {
            suspend();
        } else if (!queue_.push(key, to_milliseconds(now_us), program_busy)) {
            bell();  // the keyboard buffer is full, as a PC beeps
        }
    }
    decoded_.clear();
}

int TerminalHost::read_key_byte()
{
    if (scan_code_waiting_ != NO_QUEUED_KEY) {
        int scan_code = scan_code_waiting_;
        scan_code_waiting_ = NO_QUEUED_KEY;
        return scan_code;
    }
    for (;;) {
        serve_signals();
        int key = queue_.take(to_milliseconds(elapsed_microseconds()));
        if (key != NO_QUEUED_KEY) {
            if ((key & QUEUED_EXTENDED_KEY) == 0) return key;
            scan_code_waiting_ = key & SCAN_CODE_MASK;
            return EXTENDED_KEY_LEAD;
        }
        int timeout_ms = poll_timeout_ms(elapsed_microseconds());
        timespec timeout =
            as_timespec(static_cast<uint64_t>(timeout_ms) * MICROSECONDS_PER_MILLISECOND);
        bool input = wait_for_input(timeout_ms == WAIT_FOREVER ? nullptr : &timeout);
        uint64_t now_us = elapsed_microseconds();
        // A lone Esc is the Esc key only when nothing follows it: bytes that
        // are waiting continue it however long they waited to be read.
        if (input) {
            read_terminal(now_us, false);
        } else {
            decoder_.expire(to_milliseconds(now_us), decoded_);
            queue_decoded(now_us, false);
        }
        // A blink phase may have changed; an unchanged frame costs nothing.
        if (have_screen_) redraw();
    }
}

// The program asks between pieces of its own work, so the bytes already
// there are read without waiting, as keys typed while it was busy.
bool TerminalHost::key_waiting()
{
    if (scan_code_waiting_ != NO_QUEUED_KEY) return true;
    serve_signals();
    timespec no_wait{};
    if (wait_for_input(&no_wait)) read_terminal(elapsed_microseconds(), true);
    uint64_t now_us = elapsed_microseconds();
    decoder_.expire(to_milliseconds(now_us), decoded_);
    queue_decoded(now_us, true);
    return queue_.has_key(to_milliseconds(now_us));
}

// ---- Time.

uint64_t TerminalHost::now_microseconds()
{
    serve_signals();
    return elapsed_microseconds();
}

// Keys typed meanwhile are read as they come, so that the queue knows when
// a held key was let go.
void TerminalHost::sleep_until(uint64_t deadline_us)
{
    for (;;) {
        serve_signals();
        uint64_t now_us = elapsed_microseconds();
        if (now_us >= deadline_us) return;
        timespec wait = as_timespec(deadline_us - now_us);
        if (wait_for_input(&wait)) read_terminal(elapsed_microseconds(), true);
    }
}

void TerminalHost::wait_for_retrace()
{
    uint64_t now_us = elapsed_microseconds();
    sleep_until((now_us / FRAME_MICROSECONDS + 1) * FRAME_MICROSECONDS);
}

void TerminalHost::sleep_ms(unsigned milliseconds)
{
    sleep_until(elapsed_microseconds() + milliseconds * MICROSECONDS_PER_MILLISECOND);
}

// ---- DOS standard output, the bell, the end.

bool TerminalHost::standard_output_is_console() const { return output_is_terminal_; }

void TerminalHost::standard_output(std::string_view text)
{
    write_fully(STDOUT_FILENO, text);
    serve_signals();
}

void TerminalHost::bell() { tty_write(BELL); }

void TerminalHost::check_break() { serve_signals(); }

// Raw mode leaves Ctrl-C to the program as a key; while it waits on standard
// input it is the interrupt the user means.
bool TerminalHost::wait_readable(int descriptor)
{
    for (;;) {
        serve_signals();
        bool readable = wait_beside_terminal(descriptor);
        if (queue_.holds(WAIT_INTERRUPT_KEY)) end_by_signal(SIGINT);
        if (queue_.holds(WAIT_GIVE_UP_KEY)) return false;
        if (readable) return true;
        // A blink phase may have changed; an unchanged frame costs nothing.
        if (have_screen_) redraw();
    }
}

// Waits for `descriptor`, the terminal or a signal, no longer than the
// host has something due (a lone Esc's wait, a blink); the terminal's bytes
// become keys. True when `descriptor` can be read (or has ended).
bool TerminalHost::wait_beside_terminal(int descriptor)
{
    std::array<pollfd, 3> watched = {{{descriptor, POLLIN, 0},
                                      {tty_descriptor(), POLLIN, 0},
                                      {tty_signal_descriptor(), POLLIN, 0}}};
    int ready = poll(watched.data(), watched.size(), poll_timeout_ms(elapsed_microseconds()));
    uint64_t now_us = elapsed_microseconds();
    if (ready > 0 && watched[1].revents != 0) read_terminal(now_us, true);
    decoder_.expire(to_milliseconds(now_us), decoded_);
    queue_decoded(now_us, true);
    return ready > 0 && watched[0].revents != 0;
}

void TerminalHost::show_title(std::string_view title, std::string_view author,
                              std::string_view group)
{
    std::string text = picture_title_text(title, author, group, text_);
    tty_show_title(set_title_sequence(text));
}

void TerminalHost::restore_title() { tty_restore_title(); }

void TerminalHost::set_farewell(std::string_view text) { farewell_ = printable_text(text, text_); }

void TerminalHost::leave(int status)
{
    tty_give_back();
    if (have_screen_) tty_write(render_lasting_rows(screen_, depth_, text_, terminal_columns_));
    write_fully(STDERR_FILENO, farewell_);
    std::exit(status);
}
