/*
 * A test host with a virtual microsecond clock. Scripted keys come from a queue, and each call the
 * program makes on the machine is added as a timestamped event. Exit, or running out of keys, is
 * thrown and caught only by run. Waits move the clock instead of sleeping: a key read jumps to the
 * key's due time, a poll adds a fixed step, and a retrace wait rounds up to the next frame.
 * present keeps only the bottom row, which later delay events carry.
 */
#include "host/headless/headless_host.h"

#include <algorithm>

#include "console/vga.h"

namespace {

// Thrown through the program to end a headless run; only run() catches them.
struct ProgramExit {
    int status;
};
struct script_end {};

}  // namespace

HeadlessHost::HeadlessHost(std::vector<int> keys) { add_keys(keys); }

void HeadlessHost::add_keys(const std::vector<int>& keys) { add_keys_at(0, keys); }

void HeadlessHost::add_keys_at(uint64_t time_us, const std::vector<int>& keys)
{
    // Keys keep the order given, so a later key with an earlier time still waits behind the keys
    // before it.
    for (int key : keys) keys_.push_back({key, time_us});
}

int HeadlessHost::read_key_byte()
{
    if (keys_.empty()) throw script_end{};
    // The clock never goes back. A key typed ahead (due 0) is read at the current time, and a
    // later key moves the clock on to its due time.
    clock_us_ = std::max(clock_us_, keys_.front().due_us);
    int key = keys_.front().key;
    keys_.pop_front();
    events_.push_back({clock_us_, EventKind::key_read, 0, static_cast<uint8_t>(key), 0, {}});
    return key;
}

bool HeadlessHost::key_waiting()
{
    clock_us_ += KEY_POLL_MICROSECONDS;
    return !keys_.empty() && keys_.front().due_us <= clock_us_;
}

void HeadlessHost::present(const Display& display)
{
    ++presents_;
    bottom_row_.clear();
    for (int column = 0; column < SCREEN_COLUMNS; ++column)
        bottom_row_ += static_cast<char>(display.character_at(display.rows - 1, column));
}

void HeadlessHost::wait_for_retrace()
{
    // Always the start of the next frame, also when a retrace is under way.
    clock_us_ = (clock_us_ / FRAME_MICROSECONDS + 1) * FRAME_MICROSECONDS;
    events_.push_back({clock_us_, EventKind::retrace_wait, 0, 0, 0, {}});
}

void HeadlessHost::sleep_ms(unsigned milliseconds)
{
    constexpr uint64_t MICROSECONDS_PER_MILLISECOND = 1000;
    // The delay is stamped with its start, before the clock moves on, and it carries the bottom
    // row shown while it lasts.
    events_.push_back({clock_us_, EventKind::delay, 0, 0, milliseconds, bottom_row_});
    clock_us_ += milliseconds * MICROSECONDS_PER_MILLISECOND;
}

void HeadlessHost::standard_output(std::string_view text)
{
    events_.push_back({clock_us_, EventKind::standard_output, 0, 0, 0, std::string(text)});
}

void HeadlessHost::port_written(uint16_t port, uint8_t value)
{
    events_.push_back({clock_us_, EventKind::port_write, port, value, 0, {}});
}

void HeadlessHost::bell() { events_.push_back({clock_us_, EventKind::bell, 0, 0, 0, {}}); }

void HeadlessHost::show_title(std::string_view title, std::string_view author,
                              std::string_view group)
{
    std::string text =
        std::string(title) + '\n' + std::string(author) + '\n' + std::string(group) + '\n';
    events_.push_back({clock_us_, EventKind::title_shown, 0, 0, 0, text});
}

void HeadlessHost::restore_title()
{
    events_.push_back({clock_us_, EventKind::title_restored, 0, 0, 0, {}});
}

void HeadlessHost::leave(int status) { throw ProgramExit{status}; }

std::string HeadlessHost::standard_output_text() const
{
    std::string all;
    for (const HostEvent& event : events_) {
        if (event.kind == EventKind::standard_output) all += event.text;
    }
    return all;
}

HeadlessOutcome HeadlessHost::run(const std::function<void()>& program)
{
    HeadlessOutcome outcome;
    attach_host(this);
    try {
        program();
    } catch (const ProgramExit& exit) {
        outcome.exited = true;
        outcome.status = exit.status;
    } catch (const script_end&) {
        outcome.script_ended = true;
    }
    return outcome;
}
