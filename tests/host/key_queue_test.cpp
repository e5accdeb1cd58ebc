// The keyboard queue's policy for a terminal's key repeat: a held key never
// runs on after it is let go, and no other key is ever lost.
#include "host/terminal/key_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int DOWN = QUEUED_EXTENDED_KEY | 80;
constexpr int ESC = 27;
constexpr int ENTER = 13;
constexpr uint64_t TERMINAL_REPEAT_MS = 30;

// Pushes `count` copies of `key` at the terminal's repeat pace from `start`;
// the time of the last one.
uint64_t hold(KeyQueue& queue, int key, int count, uint64_t start)
{
    uint64_t at = start;
    for (int i = 0; i < count; ++i, at += TERMINAL_REPEAT_MS) EXPECT_TRUE(queue.push(key, at));
    return at - TERMINAL_REPEAT_MS;
}

std::vector<int> drain(KeyQueue& queue, uint64_t now_ms)
{
    std::vector<int> keys;
    for (int key = queue.take(now_ms); key != NO_QUEUED_KEY; key = queue.take(now_ms))
        keys.push_back(key);
    return keys;
}

TEST(KeyQueue, AHeldKeyKeepsAtMostTwoWaitingAndOtherKeysAllWait)
{
    KeyQueue queue;
    uint64_t last = hold(queue, DOWN, 40, 0);
    EXPECT_EQ(queue.size(), 2u);
    queue.push(ESC, last + TERMINAL_REPEAT_MS);
    queue.push(ENTER, last + 2 * TERMINAL_REPEAT_MS);
    // Another key came after the run: the held key was let go, so its
    // repeats go, and Esc and Enter come next.
    EXPECT_EQ(drain(queue, last + 2 * TERMINAL_REPEAT_MS), (std::vector<int>{DOWN, ESC, ENTER}));
}

TEST(KeyQueue, WhileTheKeyIsHeldItsRepeatsAreTakenOnceItStopsTheyAreDropped)
{
    KeyQueue queue;
    uint64_t last = hold(queue, DOWN, 10, 0);
    EXPECT_EQ(queue.take(last), DOWN) << "the first press is never dropped";
    EXPECT_EQ(queue.take(last + KEY_RELEASED_AFTER_MS), DOWN) << "still held";
    last = hold(queue, DOWN, 5, last + TERMINAL_REPEAT_MS);
    EXPECT_EQ(queue.take(last + KEY_RELEASED_AFTER_MS + 1), NO_QUEUED_KEY) << "let go";
    EXPECT_TRUE(queue.empty());
}

TEST(KeyQueue, PressesSlowerThanARepeatAreNeverDropped)
{
    KeyQueue queue;
    const uint64_t hand_ms = KEY_REPEAT_GAP_MS + 1;
    for (int i = 0; i < 5; ++i) queue.push(DOWN, i * hand_ms);
    EXPECT_EQ(drain(queue, 10 * hand_ms), std::vector<int>(5, DOWN));
}

TEST(KeyQueue, TwoQuickPressesWaitingBothCountWhileTheKeyIsDown)
{
    KeyQueue queue;
    queue.push('P', 0);
    queue.push('P', 60);
    EXPECT_EQ(drain(queue, 60), (std::vector<int>{'P', 'P'}));
}

TEST(KeyQueue, AFullBufferRefusesFurtherKeysAsThePcDoes)
{
    KeyQueue queue;
    for (size_t i = 0; i < KEY_QUEUE_CAPACITY; ++i) EXPECT_TRUE(queue.push('a' + int(i), 0));
    EXPECT_FALSE(queue.push('z', 0));
    std::vector<int> keys = drain(queue, 0);
    ASSERT_EQ(keys.size(), KEY_QUEUE_CAPACITY);
    EXPECT_EQ(keys.front(), 'a');
    EXPECT_EQ(keys.back(), 'a' + int(KEY_QUEUE_CAPACITY) - 1);
}

}  // namespace
