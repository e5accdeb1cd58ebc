// The keys typed and not yet read, kept as the PC's keyboard buffer keeps
// them, but with a terminal's key repeat tamed.
//
// A terminal repeats a held key some thirty times a second and says nothing
// when it is let go. A program busy scrolling a row takes far longer than
// that, so every repeat would wait its turn and the picture would run on for
// seconds after the key was released. The queue tells repeats by their pace,
// keeps at most two of a run waiting, and drops the waiting repeats of a key
// that has stopped coming; any other key is kept until it is read.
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

// The PC's keyboard buffer holds this many keys; further keys are refused.
constexpr size_t KEY_QUEUE_CAPACITY = 15;
// A key that comes again within this time of its last coming is the
// terminal's repeat of a held key: faster than any hand presses it twice,
// slower than terminals repeat.
constexpr uint64_t KEY_REPEAT_GAP_MS = 100;
// A repeated key that has not come for this long has been let go. No less
// than the gap, so a key still held never looks released between repeats.
constexpr uint64_t KEY_RELEASED_AFTER_MS = KEY_REPEAT_GAP_MS;
// How many of a run of one repeated key may wait: the one that keeps the
// picture moving, and one more so that two quick presses both count.
constexpr size_t REPEATS_KEPT = 2;

class KeyQueue {
public:
    // A key that came at `now_ms`. False when it was refused because the
    // buffer is full (a repeat dropped by the run rule is not refused).
    bool push(int key, uint64_t now_ms);

    // The next key for the program at `now_ms`, or NO_QUEUED_KEY. Repeats of
    // a key that has been let go are dropped on the way.
    int take(uint64_t now_ms);

    bool empty() const { return waiting_.empty(); }
    size_t size() const { return waiting_.size(); }

private:
    struct waiting_key {
        int key;
        bool repeat;  // came within the repeat gap of the same key
    };
    bool let_go(const waiting_key& key, uint64_t now_ms) const;
    bool run_is_full(int key) const;

    std::deque<waiting_key> waiting_;
    int last_key_ = NO_QUEUED_KEY;  // the key that came last, read or not
    uint64_t last_arrival_ms_ = 0;
};
