// The card's clock, kept by the window host: frames at 70 Hz from the host's
// own clock (a monitor's refresh is rarely 70 Hz), the blink of characters
// and of the cursor, and how long the host may sleep. Pure: times in, times
// and decisions out.
#pragma once

#include <cstdint>

// No wake-up is due.
constexpr uint64_t NEVER = UINT64_MAX;

// Blinking characters: 16 frames shown, 16 hidden.
constexpr uint64_t CHARACTER_BLINK_FRAMES = 16;

// The start of the frame under way at `now_us`, and of the one after it.
uint64_t frame_start(uint64_t now_us);
uint64_t next_frame_start(uint64_t now_us);

// Whether blinking things are shown in the frame under way, for a blink of
// `frames` on and `frames` off.
bool blink_phase_on(uint64_t now_us, uint64_t frames);

// When that blink next changes, after `now_us`.
uint64_t next_blink_change(uint64_t now_us, uint64_t frames);

// Milliseconds to wait from `now_us` for `wake_us`, rounded up so that the
// host never wakes before it and then spins; -1 (wait for an event alone)
// when `wake_us` is NEVER.
int wait_milliseconds(uint64_t now_us, uint64_t wake_us);
