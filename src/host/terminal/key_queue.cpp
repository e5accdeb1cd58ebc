#include "host/terminal/key_queue.h"

#include <algorithm>

bool KeyQueue::run_is_full(int key) const
{
    if (waiting_.size() < REPEATS_KEPT) return false;
    for (size_t back = 1; back <= REPEATS_KEPT; ++back) {
        if (waiting_[waiting_.size() - back].key != key) return false;
    }
    return true;
}

bool KeyQueue::push(int key, uint64_t now_ms, bool program_busy)
{
    uint64_t gap = run_presses_ >= HELD_FROM_PRESS ? KEY_HELD_GAP_MS : KEY_REPEAT_GAP_MS;
    bool again = key == last_key_ && now_ms - last_arrival_ms_ <= gap;
    run_presses_ = again ? run_presses_ + 1 : 1;
    last_key_ = key;
    last_arrival_ms_ = now_ms;
    bool droppable = program_busy && run_presses_ >= HELD_FROM_PRESS;
    // The run already waiting stands for the held key; the arrival time just
    // noted is what tells later whether the key is still down.
    if (droppable && run_is_full(key)) return true;
    if (waiting_.size() >= KEY_QUEUE_CAPACITY) return false;
    waiting_.push_back({key, droppable});
    return true;
}

// A held key's repeat is stale once its key has not come for longer than a
// held key's repeats are apart, or once another key waits behind it: a
// terminal stops repeating a key when another is pressed.
bool KeyQueue::let_go(size_t index, uint64_t now_ms) const
{
    const waiting_key& waiting = waiting_[index];
    if (!waiting.droppable) return false;
    if (waiting.key != last_key_ || now_ms - last_arrival_ms_ > KEY_RELEASED_AFTER_MS) return true;
    return index + 1 < waiting_.size() && waiting_[index + 1].key != waiting.key;
}

bool KeyQueue::has_key(uint64_t now_ms)
{
    while (!waiting_.empty() && let_go(0, now_ms)) waiting_.pop_front();
    return !waiting_.empty();
}

int KeyQueue::take(uint64_t now_ms)
{
    if (!has_key(now_ms)) return NO_QUEUED_KEY;
    int key = waiting_.front().key;
    waiting_.pop_front();
    return key;
}

bool KeyQueue::holds(int key) const
{
    return std::any_of(waiting_.begin(), waiting_.end(),
                       [key](const waiting_key& waiting) { return waiting.key == key; });
}
