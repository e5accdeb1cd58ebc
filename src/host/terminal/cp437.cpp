/*
 * Converts between code page 437 bytes and Unicode, and writes UTF-8. A 256-entry table gives each
 * byte's code point. cp437_text turns console bytes into UTF-8 and drops control bytes.
 * cp437_from_unicode searches the table in the other direction. printable_text lets well-formed
 * printable UTF-8 through and replaces every other byte with '?'.
 */
#include "host/terminal/cp437.h"

#include <array>

namespace {

constexpr std::array<char32_t, 256> CODE_PAGE_437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr uint8_t FIRST_PRINTABLE = 0x20;
constexpr uint8_t LAST_ASCII_PRINTABLE = 0x7E;
constexpr uint8_t DELETE_BYTE = 0x7F;
constexpr int FIRST_HIGH_BYTE = 0x80;
constexpr int BYTE_VALUES = 256;
constexpr uint8_t EMPTY_GLYPH_LOW = 0x00;
constexpr uint8_t EMPTY_GLYPH_HIGH = 0xFF;

// UTF-8 length boundaries and lead bytes.
constexpr char32_t ONE_BYTE_LIMIT = 0x80;
constexpr char32_t TWO_BYTE_LIMIT = 0x800;
constexpr char32_t THREE_BYTE_LIMIT = 0x10000;
constexpr char32_t UNICODE_LIMIT = 0x110000;
constexpr unsigned TWO_BYTE_LEAD = 0xC0;
constexpr unsigned THREE_BYTE_LEAD = 0xE0;
constexpr unsigned FOUR_BYTE_LEAD = 0xF0;
constexpr unsigned FIVE_BYTE_LEAD = 0xF8;  // never valid: only a mask
constexpr unsigned CONTINUATION = 0x80;
constexpr unsigned CONTINUATION_BITS = 6;
constexpr unsigned CONTINUATION_MASK = 0x3F;

// The least code point each UTF-8 length may carry, by continuation count.
constexpr std::array<char32_t, 4> SMALLEST_OF_LENGTH = {0, 0x80, 0x800, 0x10000};
constexpr char32_t FIRST_PRINTABLE_ABOVE_C1 = 0xA0;
constexpr char32_t SURROGATE_FIRST = 0xD800;
constexpr char32_t SURROGATE_LAST = 0xDFFF;
constexpr unsigned char CONTINUATION_TEST_MASK = 0xC0;
constexpr int REPLACEMENT = '?';

// Continuation bytes a lead byte announces, or -1 for a byte that cannot
// lead: an ASCII byte has none.
int continuations_after(unsigned char lead)
{
    // The masks test the high bits of the lead: 110xxxxx leads two bytes, 1110xxxx three and
    // 11110xxx four. A continuation byte 10xxxxxx, or 11111xxx, falls through to -1.
    if (lead < ONE_BYTE_LIMIT) return 0;
    if ((lead & THREE_BYTE_LEAD) == TWO_BYTE_LEAD) return 1;
    if ((lead & FOUR_BYTE_LEAD) == THREE_BYTE_LEAD) return 2;
    if ((lead & FIVE_BYTE_LEAD) == FOUR_BYTE_LEAD) return 3;
    return -1;
}

// The length of the well-formed UTF-8 character of a printable code point
// at the start of `text`, or 0.
size_t printable_character_length(std::string_view text)
{
    auto lead = static_cast<unsigned char>(text[0]);
    int continuations = continuations_after(lead);
    // Returns 0 for an ASCII byte, for a byte that cannot lead, and for a character cut short by
    // the end of the text, which needs continuations + 1 bytes.
    if (continuations <= 0 || text.size() <= static_cast<size_t>(continuations)) return 0;
    // The lead keeps its payload bits below the marker. For example, 0xC3 with one continuation is
    // masked with 0x3F >> 1 = 0x1F, which leaves 0x03.
    char32_t code_point = lead & (CONTINUATION_MASK >> continuations);
    for (int index = 1; index <= continuations; ++index) {
        auto byte = static_cast<unsigned char>(text[index]);
        if ((byte & CONTINUATION_TEST_MASK) != CONTINUATION) return 0;
        code_point = (code_point << CONTINUATION_BITS) | (byte & CONTINUATION_MASK);
    }
    // Rejects overlong forms (C0 80 decodes to 0, but two bytes must carry at least 0x80), values
    // past U+10FFFF, C1 controls below U+00A0, and surrogates.
    bool fits = code_point >= SMALLEST_OF_LENGTH[continuations] && code_point < UNICODE_LIMIT &&
                code_point >= FIRST_PRINTABLE_ABOVE_C1 &&
                (code_point < SURROGATE_FIRST || code_point > SURROGATE_LAST);
    return fits ? static_cast<size_t>(continuations) + 1 : 0;
}

char continuation(char32_t code_point, unsigned shift)
{
    // Takes the six bits at `shift` and marks them as 10xxxxxx.
    return static_cast<char>(CONTINUATION | ((code_point >> shift) & CONTINUATION_MASK));
}

}  // namespace

char32_t cp437_code_point(uint8_t byte) { return CODE_PAGE_437[byte]; }

char32_t cp437_glyph(uint8_t byte)
{
    // Bytes 00h and FFh show as a space instead of their table entries.
    if (byte == EMPTY_GLYPH_LOW || byte == EMPTY_GLYPH_HIGH) return U' ';
    return CODE_PAGE_437[byte];
}

int cp437_from_unicode(char32_t code_point)
{
    // Printable ASCII maps to itself with no search. Other code points are looked for only in the
    // high half, so a code point found only in an entry below 80h gives -1.
    if (code_point >= FIRST_PRINTABLE && code_point <= LAST_ASCII_PRINTABLE)
        return static_cast<int>(code_point);
    for (int byte = FIRST_HIGH_BYTE; byte < BYTE_VALUES; ++byte)
        if (CODE_PAGE_437[byte] == code_point) return byte;
    return -1;
}

void append_utf8(std::string& out, char32_t code_point)
{
    // Example: U+00E9 becomes C3 A9, from 0xC0 | (0xE9 >> 6 = 3) and 0x80 | (0xE9 & 0x3F = 0x29).
    // A code point at or past U+110000 adds nothing.
    if (code_point < ONE_BYTE_LIMIT) {
        out += static_cast<char>(code_point);
    } else if (code_point < TWO_BYTE_LIMIT) {
        out += static_cast<char>(TWO_BYTE_LEAD | (code_point >> CONTINUATION_BITS));
        out += continuation(code_point, 0);
    } else if (code_point < THREE_BYTE_LIMIT) {
        out += static_cast<char>(THREE_BYTE_LEAD | (code_point >> (2 * CONTINUATION_BITS)));
        out += continuation(code_point, CONTINUATION_BITS);
        out += continuation(code_point, 0);
    } else if (code_point < UNICODE_LIMIT) {
        out += static_cast<char>(FOUR_BYTE_LEAD | (code_point >> (3 * CONTINUATION_BITS)));
        out += continuation(code_point, 2 * CONTINUATION_BITS);
        out += continuation(code_point, CONTINUATION_BITS);
        out += continuation(code_point, 0);
    }
}

std::string cp437_text(std::string_view text)
{
    std::string utf8;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes below 20h and 7Fh are dropped instead of being shown as their table entries. Every
        // other byte becomes its table code point.
        if (byte < FIRST_PRINTABLE || byte == DELETE_BYTE) continue;
        append_utf8(utf8, cp437_code_point(byte));
    }
    return utf8;
}

std::string printable_text(std::string_view text)
{
    std::string shown;
    while (!text.empty()) {
        auto byte = static_cast<unsigned char>(text[0]);
        // A line feed or printable ASCII passes as one byte. Anything else must begin a
        // well-formed printable multibyte character.
        bool plain = byte == '\n' || (byte >= FIRST_PRINTABLE && byte <= LAST_ASCII_PRINTABLE);
        size_t length = plain ? 1 : printable_character_length(text);
        if (length > 0) {
            shown.append(text.substr(0, length));
            text.remove_prefix(length);
        } else {
            // A bad byte costs one '?' and the scan goes on at the next byte. So E2 82 at the end
            // of the text gives two '?': the lead is cut short, and the lone continuation cannot
            // lead.
            shown += static_cast<char>(REPLACEMENT);
            text.remove_prefix(1);
        }
    }
    return shown;
}
