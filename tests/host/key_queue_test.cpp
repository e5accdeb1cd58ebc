// The keyboard queue's policy for a terminal's key repeat: a held key never
// runs on after it is let go, and no other key is ever lost.
#include "host/terminal/key_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int DOWN = QUEUED_EXTENDED_KEY | 80;
constexpr int ESC = 27;
constexpr int ENTER = 13;
constexpr uint64_t TERMINAL_REPEAT_MS = 30;
constexpr bool BUSY = true;
constexpr bool WAITING = false;

std::vector<int> drain(KeyQueue& queue, uint64_t now_ms)
{
    std::vector<int> keys;
    for (int key = queue.take(now_ms); key != NO_QUEUED_KEY; key = queue.take(now_ms))
        keys.push_back(key);
    return keys;
}

// A program that spends `row_ms` on each Down, fed by a terminal repeating
// Down every 30 ms for `held_ms`, then `after` typed once the key is let go.
struct simulated_run {
    int rows_while_held = 0;
    uint64_t last_row_start_after_release = 0;  // 0: none started after it
    std::vector<int> later_keys;                // what came after the Downs
};

// `late_ms` holds back a press shortly before the release, as a loaded
// machine may.
simulated_run hold_down(uint64_t row_ms, uint64_t held_ms, int after, uint64_t late_ms)
{
    KeyQueue queue;
    simulated_run run;
    uint64_t next_press = 0;
    const uint64_t late_press = (held_ms / TERMINAL_REPEAT_MS - 7) * TERMINAL_REPEAT_MS;
    uint64_t busy_until = 0;
    const uint64_t release = held_ms;
    const uint64_t end = held_ms + 5000;
    for (uint64_t now = 0; now < end; ++now) {
        if (now <= release && now == next_press) {
            queue.push(DOWN, now, now < busy_until);
            next_press += TERMINAL_REPEAT_MS + (now == late_press ? late_ms : 0);
        }
        if (after != NO_QUEUED_KEY && now == release + TERMINAL_REPEAT_MS)
            queue.push(after, now, now < busy_until);
        if (now < busy_until) continue;
        int key = queue.take(now);
        if (key == DOWN) {
            busy_until = now + row_ms;
            if (now <= release) ++run.rows_while_held;
            if (now > release) run.last_row_start_after_release = now - release;
        } else if (key != NO_QUEUED_KEY) {
            run.later_keys.push_back(key);
        }
    }
    return run;
}

// However slow the scroll, a held key moves the picture while it is held
// and stops it soon after: at most a row starts after the release, within
// the release time, and a key typed after it is never lost.
TEST(KeyQueue, AHeldKeyKeepsMovingAndStopsSoonAfterItIsLetGo)
{
    struct Case {
        const char* method;
        uint64_t row_ms;
    } cases[] = {{"None", 0},
                 {"Good at its fastest", 16},
                 {"Good", 96},
                 {"Cheap", 229},
                 {"Good at its slowest", 750}};
    for (const Case& c : cases) {
        for (uint64_t held_ms : {1000, 1010, 1100, 1200}) {
            for (uint64_t late_ms : {0, 120}) {
                SCOPED_TRACE(std::string(c.method) + ", held " + std::to_string(held_ms) + " ms, " +
                             std::to_string(late_ms) + " ms late once");
                simulated_run run = hold_down(c.row_ms, held_ms, ESC, late_ms);
                // A row for each press, or as many rows as there was time for.
                uint64_t rows = (held_ms - late_ms) / TERMINAL_REPEAT_MS;
                if (c.row_ms > 0) rows = std::min(rows, (held_ms - late_ms) / c.row_ms);
                EXPECT_GE(run.rows_while_held, static_cast<int>(rows));
                EXPECT_LE(run.last_row_start_after_release, c.row_ms + KEY_RELEASED_AFTER_MS);
                EXPECT_EQ(run.later_keys, std::vector<int>{ESC});
            }
        }
    }
}

TEST(KeyQueue, ARunOfRepeatsWhileBusyKeepsTwoWaitingAndOtherKeysAllWait)
{
    KeyQueue queue;
    queue.push(DOWN, 0, BUSY);
    EXPECT_EQ(queue.take(0), DOWN);
    uint64_t at = TERMINAL_REPEAT_MS;
    for (int press = 0; press < 40; ++press, at += TERMINAL_REPEAT_MS) queue.push(DOWN, at, BUSY);
    EXPECT_EQ(queue.size(), 2u) << "cut to two";
    queue.push(ESC, at, BUSY);
    queue.push(ENTER, at, BUSY);
    EXPECT_EQ(drain(queue, at), (std::vector<int>{DOWN, ESC, ENTER}))
        << "the first two presses count; repeats with another key behind them go";
}

TEST(KeyQueue, PressesAHandMakesAreNeverDropped)
{
    struct Case {
        const char* what;
        std::vector<uint64_t> times;
        bool busy;
    } cases[] = {
        {"slower than a repeat", {0, 101, 202, 303, 404}, BUSY},
        {"two quick presses", {0, 60}, BUSY},
        {"typed at once while the program waits (a paste, a script)", {5, 5, 5, 5, 5}, WAITING},
    };
    for (const Case& c : cases) {
        KeyQueue queue;
        for (uint64_t at : c.times) queue.push('l', at, c.busy);
        EXPECT_EQ(drain(queue, 2000), std::vector<int>(c.times.size(), 'l')) << c.what;
    }
}

TEST(KeyQueue, OnlyARunawayPasteIsRefused)
{
    KeyQueue queue;
    constexpr int LETTERS = 26;
    for (size_t i = 0; i < KEY_QUEUE_CAPACITY; ++i)
        EXPECT_TRUE(queue.push('a' + static_cast<int>(i % LETTERS), 0, WAITING));
    EXPECT_FALSE(queue.push(ESC, 0, WAITING));
    std::vector<int> keys = drain(queue, 0);
    ASSERT_EQ(keys.size(), KEY_QUEUE_CAPACITY);
    EXPECT_EQ(keys.front(), 'a');
    EXPECT_EQ(keys.back(), 'a' + static_cast<int>((KEY_QUEUE_CAPACITY - 1) % LETTERS));
}

}  // namespace
