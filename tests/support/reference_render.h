// A plain, step-by-step reading of the interpreter's rules (formats/ansi.h),
// written apart from the interpreter (formats/ansi_stream.cpp) as the
// reference that the differential tests and the fuzzers hold its exact
// reading to, whole and in pieces. It follows the rules' wording: one
// byte or one escape sequence a step, separate colour state, the table's
// lines in their order, and the same choices for what the rules leave open
// (cells outside the page dropped, extra parameters and digits ignored, the
// end of the data inside a step ends the picture, u before s gives 0, 0).
// Keep it simple, not fast.
#pragma once

#include <cstdint>

#include "formats/ansi.h"

namespace reference_ansi {

// The low 16 bits of v as a signed value.
inline int16_t wrap16(int32_t v)
{
    const uint32_t low = static_cast<uint32_t>(v) & 0xFFFFu;
    return static_cast<int16_t>(low >= 0x8000u ? static_cast<int32_t>(low) - 0x10000
                                               : static_cast<int32_t>(low));
}

struct state {
    const uint8_t* data;
    uint32_t length;
    uint8_t* page;
    uint32_t position = 0;
    int16_t row = 0, column = 0;
    int16_t saved_row = 0, saved_column = 0;
    int foreground = 7, background = 0;
    bool bold = false, blink = false;
    uint8_t attribute = 7;
    int16_t parameters[10] = {};
    int count = 0;
    int16_t highest = 0;
};

inline void store(state& s, int32_t address, uint8_t value)
{
    if (s.page != nullptr && address >= 0 && address < PAGE_BYTES) s.page[address] = value;
}

inline void glyph(state& s, uint8_t b)
{
    const int32_t address = int32_t{s.row} * 160 + int32_t{s.column} * 2;
    store(s, address, b);
    store(s, address + 1, s.attribute);
    s.column = wrap16(s.column + 1);
    if (s.column == 80) {
        s.column = 0;
        s.row = wrap16(s.row + 1);
    }
}

inline int pc_colour(int ansi)
{
    static const int table[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return table[ansi];
}

// Returns false when the data ends inside the sequence.
inline bool escape_sequence(state& s)
{
    s.position += 2;  // ESC and the byte after it, unseen
    if (s.position >= s.length) return false;
    s.count = 0;
    if (s.data[s.position] >= '0' && s.data[s.position] <= '9') {
        for (;;) {
            uint32_t value = 0;
            int digits = 0;
            while (s.position < s.length && s.data[s.position] >= '0' &&
                   s.data[s.position] <= '9') {
                if (digits < 5) {
                    value = value * 10 + (s.data[s.position] - '0');
                    ++digits;
                }
                ++s.position;
            }
            if (s.position >= s.length) return false;
            if (s.count < 10) s.parameters[s.count++] = wrap16(static_cast<int32_t>(value));
            if (s.data[s.position] != ';') break;
            ++s.position;
            if (s.position >= s.length) return false;
        }
    }
    const uint8_t f = s.data[s.position];
    const bool with = s.count > 0;
    const int32_t p1 = s.parameters[0];
    // Lines 1 to 12 of the table, in order.
    if (f == 'A') s.row = wrap16(s.row - (with ? p1 : 1));
    if (f == 'B') s.row = wrap16(s.row + (with ? p1 : 1));
    if (f == 'C') s.column = wrap16(s.column + (with ? p1 : 1));
    if (s.column > 79) s.column = 79;
    if (f == 'D') s.column = wrap16(s.column - (with ? p1 : 1));
    if (s.column < 0) s.column = 0;
    if (f == 's') {
        s.saved_row = s.row;
        s.saved_column = s.column;
    }
    if (f == 'u') {
        s.row = s.saved_row;
        s.column = s.saved_column;
    }
    if (f == 'J') {
        s.row = 0;
        s.column = 0;
    }
    if (f == 'K') {
        for (int c = s.column; c <= 79; ++c) {
            if (s.row >= 0 && s.row < 200) store(s, int32_t{s.row} * 160 + c * 2, 0);
        }
    }
    if (f == 'H' || f == 'F') {
        const int32_t top = s.row < 25 ? 0 : s.row - 24;
        if (!with) {
            s.row = wrap16(top);
            s.column = 0;
        } else {
            s.row = wrap16(top + p1 - 1);
            s.column = s.count >= 2 ? wrap16(s.parameters[1] - 1) : int16_t{0};
        }
    }
    if (f == 'm') {
        for (int i = 0; i < s.count; ++i) {
            const int p = s.parameters[i];
            if (p == 0) {
                s.foreground = 7;
                s.background = 0;
                s.bold = false;
                s.blink = false;
            } else if (p == 1) {
                s.bold = true;
            } else if (p == 5) {
                s.blink = true;
            } else if (p >= 30 && p <= 37) {
                s.foreground = pc_colour(p - 30);
            } else if (p >= 40 && p <= 47) {
                s.background = pc_colour(p - 40);
            }
        }
        s.attribute = static_cast<uint8_t>(s.foreground + (s.bold ? 8 : 0) + 16 * s.background +
                                           (s.blink ? 128 : 0));
    }
    s.count = 0;
    return true;
}

inline int16_t reference_render_ansi(const uint8_t* data, uint16_t length, uint8_t* page)
{
    state s{data, length, page};
    while (s.position < s.length) {
        uint8_t b = s.data[s.position];
        if (b == 0x1A) break;
        bool after_cr = false;
        if (b == 0x0D) {
            ++s.position;
            if (s.position >= s.length) break;
            b = s.data[s.position];
            after_cr = true;
        }
        if (b == 0x08) {
            s.column = wrap16(s.column - 2);
        } else if (b == 0x09 || b == 0x1C) {
            // nothing
        } else if (b == 0x0A) {
            s.row = wrap16(s.row + 1);
            s.column = 0;
        } else if (b == 0x1B) {
            if (!escape_sequence(s)) break;
        } else if ((b == 0x0D || b == 0x1A) && !after_cr) {
            // cannot happen: handled above
        } else {
            glyph(s, b);
        }
        ++s.position;
        if (s.row > s.highest) s.highest = s.row;
    }
    return s.highest;
}

}  // namespace reference_ansi

using reference_ansi::reference_render_ansi;
