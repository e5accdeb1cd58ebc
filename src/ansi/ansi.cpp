// The ANSI interpreter (Part 2.1).
//
// One pass over the data in steps; each step handles one byte, or one escape
// sequence, and ends by raising the highest row to the cursor's row. All
// state lives in this call. Row and column are signed 16-bit values: every
// change to them goes through wrap16, which keeps the low 16 bits as the
// 16-bit machine would, without relying on signed overflow.
#include "ansi/ansi.h"

namespace {

constexpr uint8_t BYTE_BACKSPACE = 0x08;
constexpr uint8_t BYTE_TAB = 0x09;
constexpr uint8_t BYTE_LINE_FEED = 0x0A;
constexpr uint8_t BYTE_CARRIAGE_RETURN = 0x0D;
constexpr uint8_t BYTE_END_OF_PICTURE = 0x1A;
constexpr uint8_t BYTE_ESC = 0x1B;
constexpr uint8_t BYTE_NOTHING = 0x1C;

constexpr int MAX_PARAMETERS = 10;  // the list never grows past this
constexpr int MAX_DIGITS = 5;       // digits past this are consumed and ignored
constexpr int SCREEN_ROWS = 25;     // the terminal screen the positioning sequences count on

constexpr uint8_t START_FOREGROUND = 7;
constexpr uint8_t START_ATTRIBUTE = 7;

// What a byte does: at the start of a step, and right after a carriage return.
enum byte_class : uint8_t {
    CLASS_GLYPH,
    CLASS_BACKSPACE,
    CLASS_NOTHING,
    CLASS_LINE_FEED,
    CLASS_CARRIAGE_RETURN,  // only at the start of a step
    CLASS_END,              // only at the start of a step
    CLASS_ESCAPE,
};

struct class_tables {
    byte_class at_start[256];
    byte_class after_carriage_return[256];
};

constexpr class_tables make_class_tables() {
    class_tables t{};
    for (int b = 0; b < 256; ++b) {
        byte_class c = CLASS_GLYPH;
        switch (b) {
            case BYTE_BACKSPACE: c = CLASS_BACKSPACE; break;
            case BYTE_TAB: c = CLASS_NOTHING; break;
            case BYTE_LINE_FEED: c = CLASS_LINE_FEED; break;
            case BYTE_ESC: c = CLASS_ESCAPE; break;
            case BYTE_NOTHING: c = CLASS_NOTHING; break;
            default: break;
        }
        t.after_carriage_return[b] = c;
        if (b == BYTE_CARRIAGE_RETURN) c = CLASS_CARRIAGE_RETURN;
        if (b == BYTE_END_OF_PICTURE) c = CLASS_END;
        t.at_start[b] = c;
    }
    return t;
}

constexpr class_tables CLASSES = make_class_tables();

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour numbers.
constexpr uint8_t ANSI_TO_PC_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The low 16 bits of v as a signed value.
inline int16_t wrap16(int32_t v) {
    const uint16_t low = static_cast<uint16_t>(static_cast<uint32_t>(v));
    return static_cast<int16_t>(low >= 0x8000u ? static_cast<int32_t>(low) - 0x10000 : static_cast<int32_t>(low));
}

inline bool is_digit(uint8_t b) {
    return b >= '0' && b <= '9';
}

// Everything one call keeps.
struct interpreter {
    int16_t row = 0;
    int16_t column = 0;
    int16_t saved_row = 0;  // "not set" reads as the cursor's start
    int16_t saved_column = 0;
    uint8_t foreground = START_FOREGROUND;
    uint8_t background = 0;
    bool bold = false;
    bool blink = false;
    uint8_t attribute = START_ATTRIBUTE;
    int16_t highest_row = 0;
    int16_t parameters[MAX_PARAMETERS] = {};
    int parameter_count = 0;
};

// Stores a glyph at the cursor (when its cell lies in the page) and moves the
// cursor on, wrapping only when the column becomes exactly 80.
template <bool Store>
inline void put_glyph(interpreter& s, uint8_t* page, uint8_t glyph) {
    if (Store) {
        const int32_t address = int32_t{s.row} * PAGE_ROW_BYTES + int32_t{s.column} * 2;
        if (static_cast<uint32_t>(address) < static_cast<uint32_t>(PAGE_BYTES)) {
            page[address] = glyph;
            page[address + 1] = s.attribute;
        }
    }
    s.column = wrap16(s.column + 1);
    if (s.column == PAGE_COLUMNS) {
        s.column = 0;
        s.row = wrap16(s.row + 1);
    }
}

void apply_sgr(interpreter& s) {
    for (int i = 0; i < s.parameter_count; ++i) {
        const int16_t p = s.parameters[i];
        if (p == 0) {
            s.foreground = START_FOREGROUND;
            s.background = 0;
            s.bold = false;
            s.blink = false;
        } else if (p == 1) {
            s.bold = true;
        } else if (p == 5) {
            s.blink = true;
        } else if (p >= 30 && p <= 37) {
            s.foreground = ANSI_TO_PC_COLOUR[p - 30];
        } else if (p >= 40 && p <= 47) {
            s.background = ANSI_TO_PC_COLOUR[p - 40];
        }
    }
    s.attribute = static_cast<uint8_t>(s.foreground + (s.bold ? 8 : 0) + 16 * s.background + (s.blink ? 128 : 0));
}

// The effect of a final byte, in the order of the table of Part 2.1.
template <bool Store>
void apply_final_byte(interpreter& s, uint8_t* page, uint8_t final_byte) {
    const bool has_parameters = s.parameter_count > 0;
    const int32_t count = has_parameters ? s.parameters[0] : 1;  // A, B, C, D

    // 1 to 3
    if (final_byte == 'A') s.row = wrap16(s.row - count);
    else if (final_byte == 'B') s.row = wrap16(s.row + count);
    else if (final_byte == 'C') s.column = wrap16(s.column + count);
    // 4
    if (s.column > PAGE_COLUMNS - 1) s.column = PAGE_COLUMNS - 1;
    // 5
    if (final_byte == 'D') s.column = wrap16(s.column - count);
    // 6
    if (s.column < 0) s.column = 0;

    switch (final_byte) {
        case 's':  // 7
            s.saved_row = s.row;
            s.saved_column = s.column;
            break;
        case 'u':  // 8
            s.row = s.saved_row;
            s.column = s.saved_column;
            break;
        case 'J':  // 9: nothing is erased
            s.row = 0;
            s.column = 0;
            break;
        case 'K':  // 10: character bytes only; the column is within 0 to 79 here
            if (Store && s.row >= 0 && s.row < PAGE_ROWS) {
                uint8_t* cell = page + int32_t{s.row} * PAGE_ROW_BYTES;
                for (int c = s.column; c < PAGE_COLUMNS; ++c) cell[c * 2] = 0;
            }
            break;
        case 'H':  // 11
        case 'F': {
            const int32_t top = s.row < SCREEN_ROWS ? 0 : s.row - (SCREEN_ROWS - 1);
            if (!has_parameters) {
                s.row = wrap16(top);
                s.column = 0;
            } else {
                s.row = wrap16(top + s.parameters[0] - 1);
                s.column = s.parameter_count >= 2 ? wrap16(s.parameters[1] - 1) : int16_t{0};
            }
            break;
        }
        case 'm':  // 12
            apply_sgr(s);
            break;
        default:
            break;
    }
}

template <bool Store>
int16_t interpret(const uint8_t* data, uint32_t length, uint8_t* page) {
    interpreter s;
    uint32_t position = 0;

    while (position < length) {
        uint8_t b = data[position];
        byte_class c = CLASSES.at_start[b];

        if (c == CLASS_GLYPH) {
            // A run of glyph steps. The row moves only on a wrap, so the
            // highest row is raised there.
            for (;;) {
                put_glyph<Store>(s, page, b);
                if (s.row > s.highest_row) s.highest_row = s.row;
                if (++position >= length) return s.highest_row;
                b = data[position];
                if (CLASSES.at_start[b] != CLASS_GLYPH) break;
            }
            continue;
        }
        if (c == CLASS_END) break;
        if (c == CLASS_CARRIAGE_RETURN) {
            if (++position >= length) break;
            b = data[position];
            c = CLASSES.after_carriage_return[b];
        }

        switch (c) {
            case CLASS_GLYPH:
                put_glyph<Store>(s, page, b);
                break;
            case CLASS_BACKSPACE:
                s.column = wrap16(s.column - 2);
                break;
            case CLASS_LINE_FEED:
                s.row = wrap16(s.row + 1);
                s.column = 0;
                break;
            case CLASS_ESCAPE: {
                // The byte after ESC is skipped unseen.
                position += 2;
                if (position >= length) return s.highest_row;
                b = data[position];
                s.parameter_count = 0;
                if (is_digit(b)) {
                    for (;;) {
                        uint16_t value = 0;  // the low 16 bits of the decimal number
                        int digits = 0;
                        while (is_digit(b)) {
                            if (digits < MAX_DIGITS) {
                                value = static_cast<uint16_t>(value * 10u + (b - '0'));
                                ++digits;
                            }
                            if (++position >= length) return s.highest_row;
                            b = data[position];
                        }
                        if (s.parameter_count < MAX_PARAMETERS) s.parameters[s.parameter_count++] = wrap16(value);
                        if (b != ';') break;
                        if (++position >= length) return s.highest_row;
                        b = data[position];
                    }
                }
                // b, at the position, is the final byte, whatever it is.
                apply_final_byte<Store>(s, page, b);
                s.parameter_count = 0;
                break;
            }
            default:  // tab, 0x1C
                break;
        }
        ++position;
        if (s.row > s.highest_row) s.highest_row = s.row;
    }
    return s.highest_row;
}

}  // namespace

int16_t render_ansi(const uint8_t* data, uint16_t length, uint8_t* page) {
    if (page == nullptr) return interpret<false>(data, length, nullptr);
    return interpret<true>(data, length, page);
}
