#include "host/terminal/terminal_host.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "console/vga.h"
#include "host/terminal/cp437.h"
#include "host/terminal/render.h"
#include "host/terminal/title.h"
#include "host/terminal/tty.h"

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

timespec as_timespec(uint64_t elapsed_us)
{
    uint64_t absolute = clock_origin + elapsed_us;
    timespec when;
    when.tv_sec = static_cast<time_t>(absolute / MICROSECONDS_PER_SECOND);
    when.tv_nsec =
        static_cast<long>(absolute % MICROSECONDS_PER_SECOND * NANOSECONDS_PER_MICROSECOND);
    return when;
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::open(std::string& problem)
{
    if (!tty_open(problem)) return nullptr;
    std::unique_ptr<TerminalHost> host(new TerminalHost());
    tty_take();
    return host;
}

TerminalHost::TerminalHost()
    : depth_(colour_depth_from(std::getenv("COLORTERM"), std::getenv("TERM"))),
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
    }
    // After a stop, a resume or a resize the terminal's content is unknown.
    shown_known_ = false;
    if (have_screen_) redraw();
}

void TerminalHost::end_by_signal(int signal_number)
{
    tty_give_back();
    std::exit(SHELL_SIGNAL_STATUS_BASE + signal_number);
}

// ---- Drawing.

bool TerminalHost::blink_on(uint64_t now_us) const
{
    return (now_us / BLINK_PHASE_MICROSECONDS) % 2 == 0;
}

void TerminalHost::redraw()
{
    Frame next =
        compose_frame(screen_, blink_on(elapsed_microseconds()), terminal_rows_, terminal_columns_);
    // A frame cut short leaves the terminal showing something unknown.
    shown_known_ = tty_write(render_frame(shown_known_ ? &shown_ : nullptr, next, depth_));
    shown_ = std::move(next);
}

void TerminalHost::present(const Display& display)
{
    screen_ = capture_screen(display);
    have_screen_ = true;
    serve_signals();
    redraw();
}

// ---- Keys.

int TerminalHost::poll_timeout_ms(uint64_t now_us) const
{
    int64_t timeout = decoder_.ms_until_expiry(to_milliseconds(now_us));
    if (have_screen_ && shows_blinking(screen_, terminal_rows_, terminal_columns_)) {
        uint64_t next_phase = (now_us / BLINK_PHASE_MICROSECONDS + 1) * BLINK_PHASE_MICROSECONDS;
        // Rounded up, so the wake-up is never before the change of phase.
        int64_t blink =
            static_cast<int64_t>((next_phase - now_us + MICROSECONDS_PER_MILLISECOND - 1) /
                                 MICROSECONDS_PER_MILLISECOND);
        timeout = timeout < 0 ? blink : std::min(timeout, blink);
    }
    return timeout < 0 ? WAIT_FOREVER : static_cast<int>(timeout);
}

void TerminalHost::read_terminal(uint64_t now_us)
{
    std::array<uint8_t, READ_CHUNK> bytes;
    ssize_t count = read(tty_descriptor(), bytes.data(), bytes.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // The terminal has gone away: no key will ever come.
    if (count <= 0) end_by_signal(SIGHUP);
    for (ssize_t index = 0; index < count; ++index)
        decoder_.feed(bytes[index], to_milliseconds(now_us), keys_);
}

int TerminalHost::read_key_byte()
{
    while (next_key_ == keys_.size()) {
        keys_.clear();
        next_key_ = 0;
        serve_signals();
        std::array<pollfd, 2> watched = {
            {{tty_descriptor(), POLLIN, 0}, {tty_signal_descriptor(), POLLIN, 0}}};
        int ready = poll(watched.data(), watched.size(), poll_timeout_ms(elapsed_microseconds()));
        uint64_t now_us = elapsed_microseconds();
        // A lone Esc is the Esc key only when nothing follows it: bytes that
        // are waiting continue it however long they waited to be read.
        if (ready > 0 && watched[0].revents != 0) {
            read_terminal(now_us);
        } else if (ready >= 0) {
            decoder_.expire(to_milliseconds(now_us), keys_);
        }
        // A blink phase may have changed; an unchanged frame costs nothing.
        if (have_screen_) redraw();
    }
    return keys_[next_key_++];
}

// ---- Time.

uint64_t TerminalHost::now_microseconds()
{
    serve_signals();
    return elapsed_microseconds();
}

void TerminalHost::sleep_until(uint64_t deadline_us)
{
    timespec when = as_timespec(deadline_us);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR)
        serve_signals();
    serve_signals();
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

void TerminalHost::show_title(std::string_view title, std::string_view author,
                              std::string_view group)
{
    std::string text = picture_title_text(title, author, group);
    tty_show_title(set_title_sequence(text));
}

void TerminalHost::restore_title() { tty_restore_title(); }

void TerminalHost::set_farewell(std::string_view text) { farewell_ = printable_text(text); }

void TerminalHost::leave(int status)
{
    tty_give_back();
    if (have_screen_) tty_write(render_lasting_rows(screen_, depth_, terminal_columns_));
    write_fully(STDERR_FILENO, farewell_);
    std::exit(status);
}
