// The keys typed and not yet read, kept as the PC's keyboard buffer keeps
// them, but with a terminal's key repeat tamed.
//
// A terminal repeats a held key some thirty times a second and says nothing
// when it is let go. A program busy scrolling a row takes far longer than
// that, so every repeat would wait its turn and the picture would run on for
// seconds after the key was released. The queue tells a held key by its
// pace: the third press of a key within the repeat gap of the one before is
// the terminal's repeat. Of such repeats that come while the program is
// busy, at most two wait, and they are dropped once the key has stopped
// coming or another key waits behind them. Every other key, two quick
// presses of one key and keys typed while the program waits among them, is
// kept until it is read.
//
// Pure: the time comes in with every call, so tests never sleep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// A key as one value: a character code (0-255), or for an extended key its
// scan code with this flag.
constexpr int QUEUED_EXTENDED_KEY = 0x100;
constexpr int NO_QUEUED_KEY = -1;

// Keys typed ahead are all kept (a PC's buffer holds 15, but a paste into
// the author dialogue must arrive whole); only a runaway paste longer than
// this is refused, so that the queue's memory stays bounded.
constexpr size_t KEY_QUEUE_CAPACITY = 4096;
// A key that comes again within this time of its last coming may be the
// terminal's repeat of a held key: slower than terminals repeat, faster than
// a hand presses one key three times running.
constexpr uint64_t KEY_REPEAT_GAP_MS = 100;
// The press of a run from which on the key counts as held.
constexpr int HELD_FROM_PRESS = 3;
// Once held, a key stays held across a longer gap: a loaded machine or a
// remote link may deliver one repeat late.
constexpr uint64_t KEY_HELD_GAP_MS = 2 * KEY_REPEAT_GAP_MS;
// A repeated key that has not come for this long has been let go. No less
// than the gap, so a key still held never looks released between repeats.
constexpr uint64_t KEY_RELEASED_AFTER_MS = KEY_REPEAT_GAP_MS;
// How many of a run of one repeated key may wait: the one that keeps the
// picture moving, and one more so that two quick presses both count.
constexpr size_t REPEATS_KEPT = 2;

class KeyQueue {
public:
    // A key that came at `now_ms`, while the program was busy (sleeping in a
    // delay or a retrace wait) or waiting for a key. False when it was
    // refused because the buffer is full (a repeat left out by the run rule
    // is not refused).
    bool push(int key, uint64_t now_ms, bool program_busy);

    // The next key for the program at `now_ms`, or NO_QUEUED_KEY. Repeats of
    // a key that has been let go are dropped on the way.
    int take(uint64_t now_ms);

    // Whether take(now_ms) would give a key; drops stale repeats as it does.
    bool has_key(uint64_t now_ms);

    // Whether `key` waits anywhere in the queue, read or not yet.
    bool holds(int key) const;

    bool empty() const { return waiting_.empty(); }
    size_t size() const { return waiting_.size(); }

private:
    struct waiting_key {
        int key;
        bool droppable;  // a held key's repeat that came while the program was busy
    };
    bool let_go(size_t index, uint64_t now_ms) const;
    bool run_is_full(int key) const;

    std::deque<waiting_key> waiting_;
    int last_key_ = NO_QUEUED_KEY;  // the key that came last, read or not
    uint64_t last_arrival_ms_ = 0;
    int run_presses_ = 0;  // of last_key_, each within the repeat gap of the one before
};
