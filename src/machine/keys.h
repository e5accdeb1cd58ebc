// The PC keyboard as DOS gives it to a program, in the one place the hosts
// and the program take it from: a character key gives its character; an
// extended key gives 0 and then its scan code, one scan code for each key
// and modifier held. A new key is a scan code here, then a row in each
// host's table (host/terminal/key_decoder.cpp, host/window/key_map.cpp).
#pragma once

#include <array>

constexpr int KEY_EXTENDED = 0;  // first code of an extended key
constexpr int KEY_CTRL_C = 3;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_CTRL_ENTER = 10;
constexpr int KEY_ENTER = 13;
constexpr int KEY_CTRL_X = 24;
constexpr int KEY_ESC = 27;
constexpr int KEY_CTRL_BACKSPACE = 127;

// Scan codes, the second code of an extended key.
constexpr int SCAN_F1 = 59;
constexpr int SCAN_HOME = 71;
constexpr int SCAN_UP = 72;
constexpr int SCAN_PGUP = 73;
constexpr int SCAN_LEFT = 75;
constexpr int SCAN_KEYPAD_CENTRE = 76;  // keypad 5 without Num Lock
constexpr int SCAN_RIGHT = 77;
constexpr int SCAN_END = 79;
constexpr int SCAN_DOWN = 80;
constexpr int SCAN_PGDN = 81;
constexpr int SCAN_INSERT = 82;
constexpr int SCAN_DEL = 83;

// An extended key's scan codes alone and with Shift, Ctrl or Alt held (the
// strongest one wins: DOS has one code for each key and modifier). NO_SCAN
// where the combination gives none.
constexpr int NO_SCAN = 0;
struct extended_key {
    int plain, shift, ctrl, alt;
};
inline constexpr extended_key UP_KEY{SCAN_UP, SCAN_UP, 141, 152};
inline constexpr extended_key DOWN_KEY{SCAN_DOWN, SCAN_DOWN, 145, 160};
inline constexpr extended_key LEFT_KEY{SCAN_LEFT, SCAN_LEFT, 115, 155};
inline constexpr extended_key RIGHT_KEY{SCAN_RIGHT, SCAN_RIGHT, 116, 157};
inline constexpr extended_key HOME_KEY{SCAN_HOME, SCAN_HOME, 119, 151};
inline constexpr extended_key END_KEY{SCAN_END, SCAN_END, 117, 159};
inline constexpr extended_key PAGE_UP_KEY{SCAN_PGUP, SCAN_PGUP, 132, 153};
inline constexpr extended_key PAGE_DOWN_KEY{SCAN_PGDN, SCAN_PGDN, 118, 161};
inline constexpr extended_key INSERT_KEY{SCAN_INSERT, SCAN_INSERT, 146, 162};
inline constexpr extended_key DELETE_KEY{SCAN_DEL, SCAN_DEL, 147, 163};
inline constexpr extended_key KEYPAD_CENTRE_KEY{SCAN_KEYPAD_CENTRE, SCAN_KEYPAD_CENTRE, 143,
                                                NO_SCAN};
// F1-F12.
inline constexpr std::array<extended_key, 12> FUNCTION_KEYS = {{
    {SCAN_F1, 84, 94, 104},
    {60, 85, 95, 105},
    {61, 86, 96, 106},
    {62, 87, 97, 107},
    {63, 88, 98, 108},
    {64, 89, 99, 109},
    {65, 90, 100, 110},
    {66, 91, 101, 111},
    {67, 92, 102, 112},
    {68, 93, 103, 113},
    {133, 135, 137, 139},
    {134, 136, 138, 140},
}};

// Keys that give a character alone, and a scan code with a modifier.
constexpr int SCAN_ALT_ESC = 1;
constexpr int SCAN_CTRL_2 = 3;  // Ctrl+@ / Ctrl+2 / Ctrl+Space
constexpr int SCAN_ALT_BACKSPACE = 14;
constexpr int SCAN_SHIFT_TAB = 15;
constexpr int SCAN_CTRL_TAB = 148;
constexpr int SCAN_ALT_TAB = 165;
constexpr int SCAN_ALT_ENTER = 28;
constexpr int SCAN_ALT_KEYPAD_ENTER = 166;
// The keypad's + - * / with Ctrl and with Alt.
constexpr int SCAN_CTRL_KEYPAD_PLUS = 144, SCAN_ALT_KEYPAD_PLUS = 78;
constexpr int SCAN_CTRL_KEYPAD_MINUS = 142, SCAN_ALT_KEYPAD_MINUS = 74;
constexpr int SCAN_CTRL_KEYPAD_TIMES = 150, SCAN_ALT_KEYPAD_TIMES = 55;
constexpr int SCAN_CTRL_KEYPAD_DIVIDE = 149, SCAN_ALT_KEYPAD_DIVIDE = 164;

// Alt with a character key gives 0 and the key's scan code. Each row lists
// keys whose scan codes follow one another, as their caps bear them
// unshifted.
struct alt_row {
    const char* keys;
    int first_scan;
};
inline constexpr std::array<alt_row, 4> ALT_ROWS = {{
    {"qwertyuiop[]", 16},
    {"asdfghjkl;'`", 30},
    {"\\zxcvbnm,./", 43},
    {"1234567890-=", 120},
}};

// The scan code Alt gives with the key whose cap bears `key` unshifted, or
// -1 for a key that gives none.
constexpr int alt_scan_code(char key)
{
    for (const alt_row& row : ALT_ROWS)
        for (int at = 0; row.keys[at] != '\0'; ++at)
            if (row.keys[at] == key) return row.first_scan + at;
    return -1;
}
