#include "host/terminal/key_queue.h"

bool KeyQueue::run_is_full(int key) const
{
    if (waiting_.size() < REPEATS_KEPT) return false;
    for (size_t back = 1; back <= REPEATS_KEPT; ++back) {
        if (waiting_[waiting_.size() - back].key != key) return false;
    }
    return true;
}

bool KeyQueue::push(int key, uint64_t now_ms)
{
    bool repeat = key == last_key_ && now_ms - last_arrival_ms_ <= KEY_REPEAT_GAP_MS;
    last_key_ = key;
    last_arrival_ms_ = now_ms;
    // The run already waiting stands for the held key; its arrival time is
    // what tells later whether the key is still down.
    if (repeat && run_is_full(key)) return true;
    if (waiting_.size() >= KEY_QUEUE_CAPACITY) return false;
    waiting_.push_back({key, repeat});
    return true;
}

// A repeat is stale once another key has come after it, or its key has not
// come for longer than a held key's repeats are apart.
bool KeyQueue::let_go(const waiting_key& key, uint64_t now_ms) const
{
    if (!key.repeat) return false;
    return key.key != last_key_ || now_ms - last_arrival_ms_ > KEY_RELEASED_AFTER_MS;
}

int KeyQueue::take(uint64_t now_ms)
{
    while (!waiting_.empty() && let_go(waiting_.front(), now_ms)) waiting_.pop_front();
    if (waiting_.empty()) return NO_QUEUED_KEY;
    int key = waiting_.front().key;
    waiting_.pop_front();
    return key;
}
