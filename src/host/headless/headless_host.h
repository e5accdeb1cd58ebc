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
    delay,
    standard_output,
    bell,
    key_read,
    key_wait,  // a wait for a key of at most `milliseconds`; text: the screen's last row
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

class HeadlessHost : public Host {
public:
    explicit HeadlessHost(std::vector<int> keys = {});

    void add_keys(const std::vector<int>& keys);
    // Characters of a text as keys.
    void add_text(const std::string& text);

    int read_key_byte() override;
    // A key is waiting while the script has one; else the time passes.
    bool key_arrives_within(unsigned milliseconds) override;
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
    std::deque<int> keys_;
    std::vector<HostEvent> events_;
    uint64_t clock_us_ = 0;
    int presents_ = 0;
    std::string bottom_row_;  // glyphs of the last row shown, as text
};
