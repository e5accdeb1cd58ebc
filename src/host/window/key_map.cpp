#include "host/window/key_map.h"

#include <array>
#include <cstring>

#include "formats/cp437_text.h"

namespace {

constexpr int DOS_EXTENDED = 0;
// Marks a table code that DOS gives as a character, not as 0 and a scan code.
constexpr int CHARACTER = 0x100;
constexpr int CHARACTER_MASK = 0xFF;
constexpr int NO_CODE = 0;
constexpr int DOS_BACKSPACE = CHARACTER | 8;
constexpr int DOS_TAB = CHARACTER | 9;
constexpr int DOS_CTRL_ENTER = CHARACTER | 10;
constexpr int DOS_ENTER = CHARACTER | 13;
constexpr int DOS_ESC = CHARACTER | 27;
constexpr int DOS_CTRL_BACKSPACE = CHARACTER | 127;

// The DOS scan codes of an extended key, alone and with each modifier.
struct extended_key {
    SDL_Keycode key;
    int plain, shift, ctrl, alt;
};

// The keypad's keys are these keys while Num Lock is off; with it on they
// type digits, which the typed text brings.
constexpr std::array<extended_key, 42> EXTENDED_KEYS = {{
    {SDLK_UP, 72, 72, 141, 152},
    {SDLK_KP_8, 72, 72, 141, 152},
    {SDLK_DOWN, 80, 80, 145, 160},
    {SDLK_KP_2, 80, 80, 145, 160},
    {SDLK_LEFT, 75, 75, 115, 155},
    {SDLK_KP_4, 75, 75, 115, 155},
    {SDLK_RIGHT, 77, 77, 116, 157},
    {SDLK_KP_6, 77, 77, 116, 157},
    {SDLK_HOME, 71, 71, 119, 151},
    {SDLK_KP_7, 71, 71, 119, 151},
    {SDLK_END, 79, 79, 117, 159},
    {SDLK_KP_1, 79, 79, 117, 159},
    {SDLK_PAGEUP, 73, 73, 132, 153},
    {SDLK_KP_9, 73, 73, 132, 153},
    {SDLK_PAGEDOWN, 81, 81, 118, 161},
    {SDLK_KP_3, 81, 81, 118, 161},
    {SDLK_INSERT, 82, 82, 146, 162},
    {SDLK_KP_0, 82, 82, 146, 162},
    {SDLK_DELETE, 83, 83, 147, 163},
    {SDLK_KP_PERIOD, 83, 83, 147, 163},
    {SDLK_KP_5, 76, 76, 143, NO_CODE},
    {SDLK_F1, 59, 84, 94, 104},
    {SDLK_F2, 60, 85, 95, 105},
    {SDLK_F3, 61, 86, 96, 106},
    {SDLK_F4, 62, 87, 97, 107},
    {SDLK_F5, 63, 88, 98, 108},
    {SDLK_F6, 64, 89, 99, 109},
    {SDLK_F7, 65, 90, 100, 110},
    {SDLK_F8, 66, 91, 101, 111},
    {SDLK_F9, 67, 92, 102, 112},
    {SDLK_F10, 68, 93, 103, 113},
    {SDLK_F11, 133, 135, 137, 139},
    {SDLK_F12, 134, 136, 138, 140},
    {SDLK_TAB, DOS_TAB, 15, 148, 165},
    {SDLK_BACKSPACE, DOS_BACKSPACE, DOS_BACKSPACE, DOS_CTRL_BACKSPACE, 14},
    {SDLK_RETURN, DOS_ENTER, DOS_ENTER, DOS_CTRL_ENTER, 28},
    {SDLK_KP_ENTER, DOS_ENTER, DOS_ENTER, DOS_CTRL_ENTER, 166},
    {SDLK_ESCAPE, DOS_ESC, DOS_ESC, DOS_ESC, 1},
    {SDLK_KP_PLUS, NO_CODE, NO_CODE, 144, 78},
    {SDLK_KP_MINUS, NO_CODE, NO_CODE, 142, 74},
    {SDLK_KP_MULTIPLY, NO_CODE, NO_CODE, 150, 55},
    {SDLK_KP_DIVIDE, NO_CODE, NO_CODE, 149, 164},
}};

bool is_keypad_digit(SDL_Keycode key)
{
    return (key >= SDLK_KP_1 && key <= SDLK_KP_0) || key == SDLK_KP_PERIOD;
}

enum class modifier { none, shift, ctrl, alt };

// DOS has one code per key and modifier, so the strongest one wins.
modifier strongest(uint16_t modifiers)
{
    if (modifiers & KMOD_ALT) return modifier::alt;
    if (modifiers & KMOD_CTRL) return modifier::ctrl;
    if (modifiers & KMOD_SHIFT) return modifier::shift;
    return modifier::none;
}

int code_for(const extended_key& entry, modifier held)
{
    switch (held) {
    case modifier::shift: return entry.shift;
    case modifier::ctrl: return entry.ctrl;
    case modifier::alt: return entry.alt;
    case modifier::none: break;
    }
    return entry.plain;
}

// Alt with a character key: DOS gives 0 and the key's scan code. Each row
// lists keys whose scan codes follow one another.
struct alt_row {
    const char* keys;
    int first_scan;
};
constexpr std::array<alt_row, 4> ALT_ROWS = {{
    {"qwertyuiop[]", 16},
    {"asdfghjkl;'`", 30},
    {"\\zxcvbnm,./", 43},
    {"1234567890-=", 120},
}};

int alt_scan_code(SDL_Keycode key)
{
    if (key <= 0 || key > '~') return -1;
    for (const alt_row& row : ALT_ROWS) {
        const char* found = std::strchr(row.keys, static_cast<char>(key));
        if (found != nullptr) return row.first_scan + static_cast<int>(found - row.keys);
    }
    return -1;
}

// Ctrl with a letter gives its control code, as do Ctrl+[, \ and ].
int ctrl_code(SDL_Keycode key)
{
    constexpr int CONTROL_MASK = 0x1F;
    if (key >= SDLK_a && key <= SDLK_z) return key & CONTROL_MASK;
    if (key == SDLK_LEFTBRACKET || key == SDLK_BACKSLASH || key == SDLK_RIGHTBRACKET)
        return key & CONTROL_MASK;
    return -1;
}

key_action extended(const extended_key& entry, modifier held, std::vector<int>& codes)
{
    int code = code_for(entry, held);
    // Without a code of its own, the keypad's + - * / are typed text.
    if (code == NO_CODE) return key_action::none;
    if (code & CHARACTER) {
        codes.push_back(code & CHARACTER_MASK);
    } else {
        codes.push_back(DOS_EXTENDED);
        codes.push_back(code);
    }
    return key_action::dos_codes;
}

}  // namespace

key_action map_key_press(SDL_Keycode key, uint16_t modifiers, std::vector<int>& codes)
{
    modifier held = strongest(modifiers);
    bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    if (key == SDLK_F11 || (enter && held == modifier::alt)) return key_action::toggle_full_screen;
    if (is_keypad_digit(key) && (modifiers & KMOD_NUM) && held != modifier::alt)
        return key_action::none;
    for (const extended_key& entry : EXTENDED_KEYS)
        if (entry.key == key) return extended(entry, held, codes);
    if (held == modifier::alt) {
        int scan = alt_scan_code(key);
        if (scan < 0) return key_action::none;
        codes.push_back(DOS_EXTENDED);
        codes.push_back(scan);
        return key_action::dos_codes;
    }
    if (held == modifier::ctrl) {
        int code = ctrl_code(key);
        if (code < 0) return key_action::none;
        codes.push_back(code);
        return key_action::dos_codes;
    }
    return key_action::none;
}

void map_typed_text(const char* utf8, std::vector<int>& codes)
{
    constexpr unsigned char CONTINUATION_MASK = 0xC0, CONTINUATION = 0x80;
    const auto* byte = reinterpret_cast<const unsigned char*>(utf8);
    while (*byte != 0) {
        // The length and the first bits of a character from its lead byte.
        int length = *byte < 0x80           ? 1
                     : (*byte >> 5) == 0x6  ? 2
                     : (*byte >> 4) == 0xE  ? 3
                     : (*byte >> 3) == 0x1E ? 4
                                            : 0;
        if (length == 0) {
            ++byte;
            continue;
        }
        constexpr std::array<unsigned char, 5> LEAD_BITS = {0, 0x7F, 0x1F, 0x0F, 0x07};
        char32_t code_point = *byte & LEAD_BITS[length];
        int taken = 1;
        for (; taken < length && (byte[taken] & CONTINUATION_MASK) == CONTINUATION; ++taken)
            code_point = code_point << 6 | (byte[taken] & ~CONTINUATION_MASK);
        byte += taken;
        if (taken < length) continue;  // cut short: not a character
        int character = cp437_from_unicode(code_point);
        if (character >= 0) codes.push_back(character);
    }
}
