// The host the tests drive: keys from a script, a virtual clock, and an
// ordered record of everything the program did to the machine.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/host.h"

enum class EventKind {
    port_write,
    retrace_wait,
    delay,  // text: the glyphs of the screen's last row while it lasted
    standard_output,
    bell,
    key_read,
    title_shown,  // text: title, author and group, each ended by a line feed
    title_restored,
};

struct HostEvent {
    uint64_t time_us;
    EventKind kind;
    uint16_t port = 0;
    uint8_t value = 0;
    unsigned milliseconds = 0;
    std::string text;
};

// How a headless run ended.
struct HeadlessOutcome {
    bool exited = false;        // the program called exit
    int status = 0;             // its status when it did
    bool script_ended = false;  // the keys ran out while it waited for one
};

// What each key_waiting() adds to the virtual clock.
constexpr uint64_t KEY_POLL_MICROSECONDS = 1000;

class HeadlessHost : public Host {
public:
    explicit HeadlessHost(std::vector<int> keys = {});

    void add_keys(const std::vector<int>& keys);
    // Keys typed at a time of the virtual clock: a key waits until then, and
    // a program that blocks for it is let sleep until it comes.
    void add_keys_at(uint64_t time_us, const std::vector<int>& keys);

    int read_key_byte() override;
    // Moves the clock on by KEY_POLL_MICROSECONDS, as the time a real
    // program spends between two questions.
    bool key_waiting() override;
    void present(const Display& display) override;
    void wait_for_retrace() override;
    void sleep_ms(unsigned milliseconds) override;
    uint64_t now_microseconds() override { return clock_us_; }
    bool standard_output_is_console() const override { return false; }
    void standard_output(std::string_view text) override;
    void port_written(uint16_t port, uint8_t value) override;
    void bell() override;
    void show_title(std::string_view title, std::string_view author,
                    std::string_view group) override;
    void restore_title() override;
    [[noreturn]] void leave(int status) override;

    const std::vector<HostEvent>& events() const { return events_; }
    void clear_events() { events_.clear(); }
    std::string standard_output_text() const;
    size_t keys_left() const { return keys_.size(); }
    int presents() const { return presents_; }

    // Runs `program` with this host attached, until it returns, exits or
    // runs out of keys.
    HeadlessOutcome run(const std::function<void()>& program);

private:
    struct scripted_key {
        int key;
        uint64_t due_us;  // typed then; 0 for keys typed ahead
    };
    std::deque<scripted_key> keys_;
    std::vector<HostEvent> events_;
    uint64_t clock_us_ = 0;
    int presents_ = 0;
    std::string bottom_row_;  // the glyphs of the last row shown
};
