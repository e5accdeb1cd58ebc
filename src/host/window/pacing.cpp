/*
 * Maps the host's microsecond clock onto the card's frame grid: frames start at multiples of
 * FRAME_MICROSECONDS, blink phases alternate every `frames` frames, and a wake time becomes a
 * timeout for an event wait.
 */
#include "host/window/pacing.h"

#include <algorithm>
#include <climits>

#include "console/vga.h"

namespace {
constexpr uint64_t MICROSECONDS_PER_MILLISECOND = 1000;
constexpr int WAIT_FOR_EVENT = -1;
}  // namespace

uint64_t frame_start(uint64_t now_us) { return now_us / FRAME_MICROSECONDS * FRAME_MICROSECONDS; }

uint64_t next_frame_start(uint64_t now_us) { return frame_start(now_us) + FRAME_MICROSECONDS; }

bool blink_phase_on(uint64_t now_us, uint64_t frames)
{
    // Even-numbered periods since time zero are the shown phase.
    return now_us / (frames * FRAME_MICROSECONDS) % 2 == 0;
}

uint64_t next_blink_change(uint64_t now_us, uint64_t frames)
{
    uint64_t phase = frames * FRAME_MICROSECONDS;
    return (now_us / phase + 1) * phase;
}

int wait_milliseconds(uint64_t now_us, uint64_t wake_us)
{
    if (wake_us == NEVER) return WAIT_FOR_EVENT;
    if (wake_us <= now_us) return 0;
    // A wake 1500 microseconds ahead waits 2 ms.
    uint64_t milliseconds =
        (wake_us - now_us + MICROSECONDS_PER_MILLISECOND - 1) / MICROSECONDS_PER_MILLISECOND;
    // Clamped so that a distant wake time cannot overflow the int timeout.
    return static_cast<int>(std::min<uint64_t>(milliseconds, INT_MAX));
}
