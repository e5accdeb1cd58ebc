// Terminal input to DOS key codes.
//
// A pure decoder: bytes in, with the time they came, key codes out. It reads
// the sequences of xterm, VT220, rxvt, the Linux console and tmux, and gives
// what the DOS keyboard would: a character code, or 0 followed by the scan
// code of an extended key. A sequence it does not know is swallowed whole,
// never typed as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal/escape_reader.h"

// How long a lone Esc waits for the rest of a sequence before it counts as
// the Esc key. Terminals send a sequence in one burst, far faster than this.
constexpr uint64_t ESCAPE_TIMEOUT_MS = 50;
// How long the middle of a sequence or of a UTF-8 character may wait for its
// end before it is dropped; long enough for a slow remote link.
constexpr uint64_t SEQUENCE_TIMEOUT_MS = 500;

class KeyDecoder {
public:
    KeyDecoder();

    // One byte from the terminal, read at `now_ms` on a steady clock. The key
    // codes it completes are appended to `keys`. However long ago the byte
    // before it was read, this one continues it: a byte that was already
    // waiting when the program got round to reading it says nothing about
    // the pause between the two (a held key piles up while the program is
    // busy, and a read may end in the middle of a sequence).
    void feed(uint8_t byte, uint64_t now_ms, std::vector<int>& keys);

    // Nothing has come until `now_ms` and nothing is waiting to be read: a
    // lone Esc that has waited its time is the Esc key, and an unfinished
    // sequence that has waited its time is dropped. Only the caller can tell
    // that no input is waiting, so only it decides when to call this.
    void expire(uint64_t now_ms, std::vector<int>& keys);

    // Milliseconds from `now_ms` until expire() has work to do, or -1 when
    // nothing is waiting.
    int64_t ms_until_expiry(uint64_t now_ms) const;

private:
    enum class State { ground, escape, sequence, utf8 };

    void ground(uint8_t byte, uint64_t now_ms, std::vector<int>& keys);
    void after_escape(uint8_t byte, uint64_t now_ms, std::vector<int>& keys);
    void in_sequence(uint8_t byte, uint64_t now_ms, std::vector<int>& keys);
    void in_utf8(uint8_t byte, uint64_t now_ms, std::vector<int>& keys);
    void start(State state, uint64_t now_ms);
    void finish_sequence(std::vector<int>& keys);
    void finish_numbered(const std::vector<int>& values, uint8_t final_byte,
                         std::vector<int>& keys);
    uint64_t timeout() const;

    State state_ = State::ground;
    uint64_t since_ms_ = 0;
    EscapeReader reader_;   // the CSI, SS3 or string being read
    bool meta_ = false;     // an Esc came before this sequence's Esc: Alt
    char32_t code_point_ = 0;
    int continuation_left_ = 0;
    char32_t smallest_ = 0;  // the least code point of this UTF-8 length
};
