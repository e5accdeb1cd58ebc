#include "host/window/key_map.h"

#include <array>

#include "formats/cp437_text.h"
#include "machine/keys.h"

namespace {

// Marks a table code that DOS gives as a character, not as 0 and a scan code.
constexpr int CHARACTER = 0x100;
constexpr int CHARACTER_MASK = 0xFF;
constexpr int NO_CODE = NO_SCAN;
constexpr int DOS_BACKSPACE = CHARACTER | KEY_BACKSPACE;
constexpr int DOS_TAB = CHARACTER | KEY_TAB;
constexpr int DOS_CTRL_ENTER = CHARACTER | KEY_CTRL_ENTER;
constexpr int DOS_ENTER = CHARACTER | KEY_ENTER;
constexpr int DOS_ESC = CHARACTER | KEY_ESC;
constexpr int DOS_CTRL_BACKSPACE = CHARACTER | KEY_CTRL_BACKSPACE;

// The codes of a key, alone and with each modifier: an extended key's scan
// codes, or characters where they are marked so.
struct sdl_key {
    SDL_Keycode key;
    extended_key codes;
};

// The keypad's keys are these keys while Num Lock is off; with it on they
// type digits, which the typed text brings.
constexpr std::array<sdl_key, 42> EXTENDED_KEYS = {{
    {SDLK_UP, UP_KEY},
    {SDLK_KP_8, UP_KEY},
    {SDLK_DOWN, DOWN_KEY},
    {SDLK_KP_2, DOWN_KEY},
    {SDLK_LEFT, LEFT_KEY},
    {SDLK_KP_4, LEFT_KEY},
    {SDLK_RIGHT, RIGHT_KEY},
    {SDLK_KP_6, RIGHT_KEY},
    {SDLK_HOME, HOME_KEY},
    {SDLK_KP_7, HOME_KEY},
    {SDLK_END, END_KEY},
    {SDLK_KP_1, END_KEY},
    {SDLK_PAGEUP, PAGE_UP_KEY},
    {SDLK_KP_9, PAGE_UP_KEY},
    {SDLK_PAGEDOWN, PAGE_DOWN_KEY},
    {SDLK_KP_3, PAGE_DOWN_KEY},
    {SDLK_INSERT, INSERT_KEY},
    {SDLK_KP_0, INSERT_KEY},
    {SDLK_DELETE, DELETE_KEY},
    {SDLK_KP_PERIOD, DELETE_KEY},
    {SDLK_KP_5, KEYPAD_CENTRE_KEY},
    {SDLK_F1, FUNCTION_KEYS[0]},
    {SDLK_F2, FUNCTION_KEYS[1]},
    {SDLK_F3, FUNCTION_KEYS[2]},
    {SDLK_F4, FUNCTION_KEYS[3]},
    {SDLK_F5, FUNCTION_KEYS[4]},
    {SDLK_F6, FUNCTION_KEYS[5]},
    {SDLK_F7, FUNCTION_KEYS[6]},
    {SDLK_F8, FUNCTION_KEYS[7]},
    {SDLK_F9, FUNCTION_KEYS[8]},
    {SDLK_F10, FUNCTION_KEYS[9]},
    {SDLK_F11, FUNCTION_KEYS[10]},
    {SDLK_F12, FUNCTION_KEYS[11]},
    {SDLK_TAB, {DOS_TAB, SCAN_SHIFT_TAB, SCAN_CTRL_TAB, SCAN_ALT_TAB}},
    {SDLK_BACKSPACE, {DOS_BACKSPACE, DOS_BACKSPACE, DOS_CTRL_BACKSPACE, SCAN_ALT_BACKSPACE}},
    {SDLK_RETURN, {DOS_ENTER, DOS_ENTER, DOS_CTRL_ENTER, SCAN_ALT_ENTER}},
    {SDLK_KP_ENTER, {DOS_ENTER, DOS_ENTER, DOS_CTRL_ENTER, SCAN_ALT_KEYPAD_ENTER}},
    {SDLK_ESCAPE, {DOS_ESC, DOS_ESC, DOS_ESC, SCAN_ALT_ESC}},
    {SDLK_KP_PLUS, {NO_CODE, NO_CODE, SCAN_CTRL_KEYPAD_PLUS, SCAN_ALT_KEYPAD_PLUS}},
    {SDLK_KP_MINUS, {NO_CODE, NO_CODE, SCAN_CTRL_KEYPAD_MINUS, SCAN_ALT_KEYPAD_MINUS}},
    {SDLK_KP_MULTIPLY, {NO_CODE, NO_CODE, SCAN_CTRL_KEYPAD_TIMES, SCAN_ALT_KEYPAD_TIMES}},
    {SDLK_KP_DIVIDE, {NO_CODE, NO_CODE, SCAN_CTRL_KEYPAD_DIVIDE, SCAN_ALT_KEYPAD_DIVIDE}},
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

int code_for(const extended_key& codes, modifier held)
{
    switch (held) {
    case modifier::shift: return codes.shift;
    case modifier::ctrl: return codes.ctrl;
    case modifier::alt: return codes.alt;
    case modifier::none: break;
    }
    return codes.plain;
}

// Alt with a character key: DOS gives 0 and the key's scan code.
int alt_key_scan_code(SDL_Keycode key)
{
    if (key <= 0 || key > '~') return -1;
    return alt_scan_code(static_cast<char>(key));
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

key_action extended(const sdl_key& entry, modifier held, std::vector<int>& codes)
{
    int code = code_for(entry.codes, held);
    // Without a code of its own, the keypad's + - * / are typed text.
    if (code == NO_CODE) return key_action::none;
    if (code & CHARACTER) {
        codes.push_back(code & CHARACTER_MASK);
    } else {
        codes.push_back(KEY_EXTENDED);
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
    for (const sdl_key& entry : EXTENDED_KEYS)
        if (entry.key == key) return extended(entry, held, codes);
    if (held == modifier::alt) {
        int scan = alt_key_scan_code(key);
        if (scan < 0) return key_action::none;
        codes.push_back(KEY_EXTENDED);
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
