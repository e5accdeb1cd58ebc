#include "host/terminal/key_decoder.h"

#include <array>
#include <cctype>
#include <cstring>

#include "formats/cp437_text.h"
#include "machine/keys.h"

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t DEL = 0x7F;
constexpr uint8_t BACKSPACE_BYTE = 0x08;
constexpr uint8_t CARRIAGE_RETURN = 0x0D;
constexpr uint8_t TAB = 0x09;
constexpr uint8_t NUL = 0x00;
constexpr uint8_t FIRST_PRINTABLE = 0x20;

constexpr int DOS_EXTENDED = KEY_EXTENDED;
constexpr int DOS_BACKSPACE = KEY_BACKSPACE;
constexpr int DOS_ESC = KEY_ESC;

// Keys come as CSI and SS3 sequences, amid the strings a terminal may send
// meanwhile: OSC, and APC and PM, as kitty's answer to its graphics query
// may come late; they are read to their end and dropped (ESC P and ESC X
// are Alt+P and Alt+X, and Alt has no DOS code with "_" or "^"). No key has
// more than 16 parameter bytes; a control byte (or a new Esc) cuts an
// unfinished sequence off and is read as itself; rxvt ends a shifted key
// with "$", and the Linux console sends F1-F5 as CSI "[" and a letter.
constexpr EscapeGrammar KEY_GRAMMAR{
    "[O]_^",
    16,     // longest
    true,   // controls_cut
    false,  // escape_ends_string
    true,   // rxvt_and_linux_finals
};

// The DOS scan codes of an extended key, alone and with each modifier.
using ExtendedKey = extended_key;

enum class Modifier { none, shift, ctrl, alt };

// xterm's modifier parameter is 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta.
// DOS has one code per key and modifier, so the strongest one wins.
Modifier xterm_modifier(int parameter)
{
    constexpr int SHIFT_BIT = 1, ALT_BIT = 2, CTRL_BIT = 4, META_BIT = 8;
    int bits = parameter - 1;
    if (bits <= 0) return Modifier::none;
    if (bits & (ALT_BIT | META_BIT)) return Modifier::alt;
    if (bits & CTRL_BIT) return Modifier::ctrl;
    return (bits & SHIFT_BIT) ? Modifier::shift : Modifier::none;
}

// rxvt marks modified keys by the final byte instead.
Modifier rxvt_modifier(uint8_t final_byte)
{
    switch (final_byte) {
    case '$': return Modifier::shift;
    case '^':
    case '@': return Modifier::ctrl;
    default: return Modifier::none;
    }
}

void emit(const ExtendedKey& key, Modifier modifier, std::vector<int>& keys)
{
    keys.push_back(DOS_EXTENDED);
    switch (modifier) {
    case Modifier::none: keys.push_back(key.plain); break;
    case Modifier::shift: keys.push_back(key.shift); break;
    case Modifier::ctrl: keys.push_back(key.ctrl); break;
    case Modifier::alt: keys.push_back(key.alt); break;
    }
}

// Keys named by a letter: the cursor keys, Home, End, and F1-F4 (SS3 P-S).
const ExtendedKey* lettered_key(uint8_t final_byte)
{
    switch (final_byte) {
    case 'A': return &UP_KEY;
    case 'B': return &DOWN_KEY;
    case 'C': return &RIGHT_KEY;
    case 'D': return &LEFT_KEY;
    case 'H': return &HOME_KEY;
    case 'F': return &END_KEY;
    case 'P': return &FUNCTION_KEYS[0];
    case 'Q': return &FUNCTION_KEYS[1];
    case 'R': return &FUNCTION_KEYS[2];
    case 'S': return &FUNCTION_KEYS[3];
    default: return nullptr;
    }
}

// rxvt's lower-case cursor letters: with CSI they are Shift, with SS3 Ctrl.
const ExtendedKey* lower_arrow(uint8_t final_byte)
{
    if (final_byte < 'a' || final_byte > 'd') return nullptr;
    return lettered_key(static_cast<uint8_t>(final_byte - 'a' + 'A'));
}

// Keys named by a number before "~" (or rxvt's "$", "^", "@"). VT220's
// F13-F20 are how rxvt sends Shift+F3 to Shift+F10.
struct NumberedKey {
    int number;
    const ExtendedKey* key;
    bool shifted;
};
constexpr std::array<NumberedKey, 28> NUMBERED_KEYS = {{
    {1, &HOME_KEY, false},
    {2, &INSERT_KEY, false},
    {3, &DELETE_KEY, false},
    {4, &END_KEY, false},
    {5, &PAGE_UP_KEY, false},
    {6, &PAGE_DOWN_KEY, false},
    {7, &HOME_KEY, false},
    {8, &END_KEY, false},
    {11, &FUNCTION_KEYS[0], false},
    {12, &FUNCTION_KEYS[1], false},
    {13, &FUNCTION_KEYS[2], false},
    {14, &FUNCTION_KEYS[3], false},
    {15, &FUNCTION_KEYS[4], false},
    {17, &FUNCTION_KEYS[5], false},
    {18, &FUNCTION_KEYS[6], false},
    {19, &FUNCTION_KEYS[7], false},
    {20, &FUNCTION_KEYS[8], false},
    {21, &FUNCTION_KEYS[9], false},
    {23, &FUNCTION_KEYS[10], false},
    {24, &FUNCTION_KEYS[11], false},
    {25, &FUNCTION_KEYS[2], true},
    {26, &FUNCTION_KEYS[3], true},
    {28, &FUNCTION_KEYS[4], true},
    {29, &FUNCTION_KEYS[5], true},
    {31, &FUNCTION_KEYS[6], true},
    {32, &FUNCTION_KEYS[7], true},
    {33, &FUNCTION_KEYS[8], true},
    {34, &FUNCTION_KEYS[9], true},
}};

const NumberedKey* numbered_key(int number)
{
    for (const NumberedKey& entry : NUMBERED_KEYS)
        if (entry.number == number) return &entry;
    return nullptr;
}

// Alt with a character key: DOS gives 0 and the key's scan code, the same
// for either case of a letter.
int alt_scan_code(uint8_t byte)
{
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<uint8_t>(byte - 'A' + 'a');
    return ::alt_scan_code(static_cast<char>(byte));
}

// Alt with Backspace, Tab or Enter.
int alt_control_scan_code(uint8_t byte)
{
    switch (byte) {
    case DEL:
    case BACKSPACE_BYTE: return SCAN_ALT_BACKSPACE;
    case TAB: return SCAN_ALT_TAB;
    case CARRIAGE_RETURN: return SCAN_ALT_ENTER;
    default: return -1;
    }
}

// The keypad in application mode sends SS3 and a letter for each key.
int keypad_character(uint8_t final_byte)
{
    constexpr const char* KEYPAD_FINALS = "jklmnopqrstuvwxyX";
    constexpr const char* KEYPAD_CHARACTERS = "*+,-./0123456789=";
    if (final_byte == 'M') return '\r';
    const char* found = std::strchr(KEYPAD_FINALS, final_byte);
    if (final_byte == NUL || found == nullptr) return -1;
    return KEYPAD_CHARACTERS[found - KEYPAD_FINALS];
}

// The numbers of a parameter string such as "1;5"; an empty one is 1.
std::vector<int> numbers(const std::string& parameters)
{
    constexpr int LARGEST = 9999;
    std::vector<int> result(1, 0);
    for (char c : parameters) {
        if (c == ';') {
            result.push_back(0);
        } else if (c >= '0' && c <= '9' && result.back() < LARGEST) {
            result.back() = result.back() * 10 + (c - '0');
        }
    }
    return result;
}

// UTF-8 lead bytes: the bits that carry the character, the continuation
// bytes that follow, and the least code point that may use that length.
struct Utf8Lead {
    uint8_t mask, pattern, payload;
    int continuations;
    char32_t smallest;
};
constexpr std::array<Utf8Lead, 3> UTF8_LEADS = {{
    {0xE0, 0xC0, 0x1F, 1, 0x80},
    {0xF0, 0xE0, 0x0F, 2, 0x800},
    {0xF8, 0xF0, 0x07, 3, 0x10000},
}};
constexpr uint8_t CONTINUATION_MASK = 0xC0;
constexpr uint8_t CONTINUATION_PATTERN = 0x80;
constexpr uint8_t CONTINUATION_PAYLOAD = 0x3F;
constexpr int CONTINUATION_BITS = 6;
constexpr char32_t SURROGATE_FIRST = 0xD800;
constexpr char32_t SURROGATE_LAST = 0xDFFF;
constexpr char32_t UNICODE_LIMIT = 0x110000;

// The numbers of a kitty key report ("97:65;2"): the key, the key Shift
// makes of it (reported only when asked for; 0 when absent) and the
// modifiers. The other alternatives and fields are not needed.
struct KittyReport {
    int code = 0;
    int shifted = 0;
    int modifiers = 0;
};

KittyReport kitty_report(const std::string& parameters)
{
    KittyReport report;
    size_t key_end = parameters.find(';');
    std::string key = parameters.substr(0, key_end);
    size_t colon = key.find(':');
    report.code = numbers(key.substr(0, colon))[0];
    if (colon != std::string::npos)
        report.shifted = numbers(key.substr(colon + 1, key.find(':', colon + 1) - colon - 1))[0];
    if (key_end != std::string::npos) {
        std::string rest = parameters.substr(key_end + 1);
        report.modifiers = numbers(rest.substr(0, rest.find_first_of(":;")))[0];
    }
    return report;
}

// Ctrl with a key that is no letter, as a PC's keyboard gives it; every
// other such key gives nothing with Ctrl. (Ctrl+2 is the extended code 3.)
struct ControlKey {
    char key;
    int code;
};
constexpr std::array<ControlKey, 5> PC_CONTROL_KEYS = {{
    {'[', 0x1B},
    {'\\', 0x1C},
    {']', 0x1D},
    {'6', 0x1E},
    {'-', 0x1F},
}};

void control_key(uint8_t byte, std::vector<int>& keys)
{
    constexpr int CONTROL_BITS = 0x1F;
    if (std::isalpha(byte) != 0) {
        keys.push_back(byte & CONTROL_BITS);
    } else if (byte == '2' || byte == ' ') {
        keys.insert(keys.end(), {DOS_EXTENDED, SCAN_CTRL_2});
    } else {
        for (const ControlKey& control : PC_CONTROL_KEYS)
            if (control.key == byte) keys.push_back(control.code);
    }
}

// A printable key of a kitty report, with its modifiers.
void kitty_printable_key(const KittyReport& report, Modifier modifier, std::vector<int>& keys)
{
    auto byte = static_cast<uint8_t>(report.code);
    int scan = alt_scan_code(byte);
    if (modifier == Modifier::alt && scan >= 0) {
        keys.insert(keys.end(), {DOS_EXTENDED, scan});
    } else if (modifier == Modifier::ctrl) {
        control_key(byte, keys);
    } else if (modifier == Modifier::shift) {
        bool shifted_known = report.shifted >= FIRST_PRINTABLE && report.shifted < DEL;
        keys.push_back(shifted_known ? report.shifted : std::toupper(byte));
    } else if (modifier == Modifier::none) {
        keys.push_back(byte);
    }
}

// A key in the kitty keyboard protocol, which a terminal may have been left
// in by an earlier program: CSI, the key's Unicode code, the modifiers, "u".
// Keys with a legacy form (arrows, Home, F1...) keep it in that protocol.
void kitty_key(const std::string& parameters, std::vector<int>& keys)
{
    constexpr int KITTY_ESC = 27, KITTY_ENTER = 13, KITTY_TAB = 9, KITTY_BACKSPACE = 127;
    constexpr const char* RELEASE_EVENT = ":3";
    size_t modifiers_at = parameters.find(';');
    // A key let go (reported only when asked for) is no key typed.
    if (modifiers_at != std::string::npos &&
        parameters.find(RELEASE_EVENT, modifiers_at) != std::string::npos)
        return;
    KittyReport report = kitty_report(parameters);
    int code = report.code;
    Modifier modifier = xterm_modifier(report.modifiers);
    if (code == KITTY_ESC) {
        keys.push_back(DOS_ESC);
    } else if (code == KITTY_TAB && modifier == Modifier::shift) {
        keys.insert(keys.end(), {DOS_EXTENDED, SCAN_SHIFT_TAB});
    } else if (code == KITTY_ENTER || code == KITTY_TAB || code == KITTY_BACKSPACE) {
        auto byte = static_cast<uint8_t>(code == KITTY_BACKSPACE ? DEL : code);
        int scan = alt_control_scan_code(byte);
        if (modifier == Modifier::alt && scan >= 0) {
            keys.insert(keys.end(), {DOS_EXTENDED, scan});
        } else {
            keys.push_back(code == KITTY_BACKSPACE ? DOS_BACKSPACE : code);
        }
    } else if (code >= FIRST_PRINTABLE && code < DEL) {
        kitty_printable_key(report, modifier, keys);
    }
    // The keypad, media and modifier keys of the protocol: swallowed.
}

}  // namespace

KeyDecoder::KeyDecoder() : reader_(KEY_GRAMMAR) {}

void KeyDecoder::feed(uint8_t byte, uint64_t now_ms, std::vector<int>& keys)
{
    switch (state_) {
    case State::ground: ground(byte, now_ms, keys); break;
    case State::escape: after_escape(byte, now_ms, keys); break;
    case State::sequence: in_sequence(byte, now_ms, keys); break;
    case State::utf8: in_utf8(byte, now_ms, keys); break;
    }
}

void KeyDecoder::expire(uint64_t now_ms, std::vector<int>& keys)
{
    if (state_ == State::ground || now_ms - since_ms_ < timeout()) return;
    if (state_ == State::escape) keys.insert(keys.end(), meta_ ? 2 : 1, DOS_ESC);
    state_ = State::ground;
    meta_ = false;
}

int64_t KeyDecoder::ms_until_expiry(uint64_t now_ms) const
{
    if (state_ == State::ground) return -1;
    uint64_t deadline = since_ms_ + timeout();
    return deadline > now_ms ? static_cast<int64_t>(deadline - now_ms) : 0;
}

uint64_t KeyDecoder::timeout() const
{
    return state_ == State::escape ? ESCAPE_TIMEOUT_MS : SEQUENCE_TIMEOUT_MS;
}

void KeyDecoder::start(State state, uint64_t now_ms)
{
    if (state == State::escape) meta_ = false;
    state_ = state;
    since_ms_ = now_ms;
}

void KeyDecoder::ground(uint8_t byte, uint64_t now_ms, std::vector<int>& keys)
{
    if (byte == ESC) {
        start(State::escape, now_ms);
        return;
    }
    if (byte == DEL || byte == BACKSPACE_BYTE) {
        keys.push_back(DOS_BACKSPACE);
    } else if (byte == NUL) {
        keys.push_back(DOS_EXTENDED);
        keys.push_back(SCAN_CTRL_2);
    } else if (byte < DEL) {
        keys.push_back(byte);
    } else {
        for (const Utf8Lead& lead : UTF8_LEADS) {
            if ((byte & lead.mask) != lead.pattern) continue;
            start(State::utf8, now_ms);
            code_point_ = byte & lead.payload;
            continuation_left_ = lead.continuations;
            smallest_ = lead.smallest;
        }
        // Any other byte above 7Fh cannot start a character: dropped.
    }
}

void KeyDecoder::after_escape(uint8_t byte, uint64_t now_ms, std::vector<int>& keys)
{
    if (reader_.opens(byte)) {
        start(State::sequence, now_ms);
        reader_.start(byte);
        return;
    }
    if (byte == ESC && !meta_) {
        // rxvt sends Alt with a cursor or function key as Esc before its
        // sequence; otherwise this is Esc typed twice.
        meta_ = true;
        return;
    }
    if (meta_) {
        // Esc, then Esc with something that is not a sequence.
        keys.push_back(DOS_ESC);
        meta_ = false;
        if (byte == ESC) {
            meta_ = true;
            return;
        }
    }
    state_ = State::ground;
    int scan =
        byte < FIRST_PRINTABLE || byte == DEL ? alt_control_scan_code(byte) : alt_scan_code(byte);
    if (scan >= 0) {
        keys.push_back(DOS_EXTENDED);
        keys.push_back(scan);
    } else if (byte < FIRST_PRINTABLE) {
        keys.push_back(DOS_ESC);
        ground(byte, now_ms, keys);
    }
    // Alt with a key DOS has no code for: swallowed.
}

void KeyDecoder::in_sequence(uint8_t byte, uint64_t now_ms, std::vector<int>& keys)
{
    const EscapeStep step = reader_.feed(byte);
    if (step == EscapeStep::more) return;
    state_ = State::ground;
    if (step == EscapeStep::abandoned) {
        ground(byte, now_ms, keys);
    } else if (reader_.kind() != EscapeKind::string && !reader_.overlong() &&
               !reader_.is_private()) {
        finish_sequence(keys);
    }
}

void KeyDecoder::finish_sequence(std::vector<int>& keys)
{
    const std::string& parameters = reader_.parameters();
    const uint8_t final_byte = reader_.final_byte();
    const bool csi = reader_.kind() == EscapeKind::control_sequence;
    const bool ss3 = reader_.kind() == EscapeKind::single_shift;
    std::vector<int> values = numbers(parameters);
    if (csi && parameters == "[") {
        constexpr uint8_t LAST_LINUX_FUNCTION = 'E';
        if (final_byte >= 'A' && final_byte <= LAST_LINUX_FUNCTION)
            emit(FUNCTION_KEYS[final_byte - 'A'], Modifier::none, keys);
        return;
    }
    if (csi && (final_byte == '~' || rxvt_modifier(final_byte) != Modifier::none)) {
        finish_numbered(values, final_byte, keys);
        return;
    }
    if (csi && final_byte == 'u') {
        kitty_key(parameters, keys);
        return;
    }
    if (csi && final_byte == 'Z') {
        keys.push_back(DOS_EXTENDED);
        keys.push_back(SCAN_SHIFT_TAB);
        return;
    }
    // xterm puts the modifier second ("1;5A"); some terminals send it alone
    // after SS3 ("O5A").
    int modifier = values.size() > 1 ? values[1] : (ss3 ? values[0] : 0);
    if (const ExtendedKey* key = lettered_key(final_byte)) {
        emit(*key, meta_ ? Modifier::alt : xterm_modifier(modifier), keys);
    } else if (const ExtendedKey* arrow = lower_arrow(final_byte)) {
        emit(*arrow, ss3 ? Modifier::ctrl : Modifier::shift, keys);
    } else if (ss3 && keypad_character(final_byte) >= 0) {
        keys.push_back(keypad_character(final_byte));
    }
}

void KeyDecoder::finish_numbered(const std::vector<int>& values, uint8_t final_byte,
                                 std::vector<int>& keys)
{
    const NumberedKey* entry = numbered_key(values[0]);
    if (entry == nullptr) return;
    Modifier modifier = final_byte == '~' ? xterm_modifier(values.size() > 1 ? values[1] : 0)
                                          : rxvt_modifier(final_byte);
    if (entry->shifted && modifier == Modifier::none) modifier = Modifier::shift;
    if (meta_) modifier = Modifier::alt;
    emit(*entry->key, modifier, keys);
}

void KeyDecoder::in_utf8(uint8_t byte, uint64_t now_ms, std::vector<int>& keys)
{
    if ((byte & CONTINUATION_MASK) != CONTINUATION_PATTERN) {
        // A character cut short: dropped, and the byte read afresh.
        state_ = State::ground;
        ground(byte, now_ms, keys);
        return;
    }
    code_point_ = (code_point_ << CONTINUATION_BITS) | (byte & CONTINUATION_PAYLOAD);
    if (--continuation_left_ > 0) return;
    state_ = State::ground;
    bool valid = code_point_ >= smallest_ && code_point_ < UNICODE_LIMIT &&
                 (code_point_ < SURROGATE_FIRST || code_point_ > SURROGATE_LAST);
    int character = valid ? cp437_from_unicode(code_point_) : -1;
    if (character >= 0) keys.push_back(character);
}
