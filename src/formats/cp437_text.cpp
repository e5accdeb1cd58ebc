#include "formats/cp437_text.h"

#include <langinfo.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "formats/code_page_437.h"

namespace {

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
    if (lead < ONE_BYTE_LIMIT) return 0;
    if ((lead & THREE_BYTE_LEAD) == TWO_BYTE_LEAD) return 1;
    if ((lead & FOUR_BYTE_LEAD) == THREE_BYTE_LEAD) return 2;
    if ((lead & FIVE_BYTE_LEAD) == FOUR_BYTE_LEAD) return 3;
    return -1;
}

// Decodes the character at the start of `text` into `code_point`; its length
// in bytes, or 0 when the bytes there are not well-formed UTF-8 (cut short,
// a stray continuation, an overlong form).
size_t decode_utf8(std::string_view text, char32_t& code_point)
{
    auto lead = static_cast<unsigned char>(text[0]);
    int continuations = continuations_after(lead);
    if (continuations == 0) {
        code_point = lead;
        return 1;
    }
    if (continuations < 0 || text.size() <= static_cast<size_t>(continuations)) return 0;
    code_point = lead & (CONTINUATION_MASK >> continuations);
    for (int index = 1; index <= continuations; ++index) {
        auto byte = static_cast<unsigned char>(text[index]);
        if ((byte & CONTINUATION_TEST_MASK) != CONTINUATION) return 0;
        code_point = (code_point << CONTINUATION_BITS) | (byte & CONTINUATION_MASK);
    }
    return code_point >= SMALLEST_OF_LENGTH[continuations] ? static_cast<size_t>(continuations) + 1
                                                           : 0;
}

// The length of the well-formed UTF-8 character of a printable code point
// beyond ASCII at the start of `text`, or 0; its code point in `code_point`.
size_t printable_character_length(std::string_view text, char32_t& code_point)
{
    size_t length = decode_utf8(text, code_point);
    bool fits = length > 1 && code_point < UNICODE_LIMIT &&
                code_point >= FIRST_PRINTABLE_ABOVE_C1 &&
                (code_point < SURROGATE_FIRST || code_point > SURROGATE_LAST);
    return fits ? length : 0;
}

// The byte 80h-FFh that shows the character, or -1 when none does.
int high_byte_of(char32_t code_point)
{
    for (int byte = FIRST_HIGH_BYTE; byte < BYTE_VALUES; ++byte)
        if (cp437_code_point(static_cast<uint8_t>(byte)) == code_point) return byte;
    return -1;
}

// Characters that show nothing of their own yet change how the text around
// them reads: Unicode's format characters (the direction overrides and
// isolates, zero-width ones, the byte order mark, tags) and its separators
// other than the plain space (line and paragraph separators, the wide and
// narrow spaces). A name could hide or reorder its own text with them.
struct code_point_range {
    char32_t first, last;
};
constexpr std::array<code_point_range, 24> HIDING_CHARACTERS = {{
    {0x00A0, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x1680, 0x1680},   {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},
    {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},   {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
}};

bool hides_text(char32_t code_point)
{
    for (const code_point_range& range : HIDING_CHARACTERS)
        if (code_point >= range.first && code_point <= range.last) return true;
    return false;
}

// The byte a file name's character has in the code page, or '?' when it has
// none. ASCII is the code page's lower half, control codes and all.
int name_byte(char32_t character)
{
    if (character < ONE_BYTE_LIMIT) return static_cast<int>(character);
    int byte = high_byte_of(character);
    return byte >= 0 ? byte : REPLACEMENT;
}

// Shown as "\u" and the code point in hex, at least four digits.
std::string escaped(char32_t code_point)
{
    constexpr size_t ESCAPE_BYTES = 12;
    char text[ESCAPE_BYTES];
    std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(code_point));
    return text;
}

// ASCII stand-ins for the glyphs of 00h-1Fh and of 80h-FFh, in byte order:
// the faces, suits and arrows by their shape, the accented letters by their
// letter, the Greek letters and symbols by the letter or sign they recall.
constexpr char LOW_STAND_INS[] = " oov***.#o#oodd*><|!PS_|^v><L-^v";
constexpr char HIGH_STAND_INS[] =
    "CueaaaaceeeiiiAA"   // 80h
    "EaAooouuyOUcLYPf"   // 90h
    "aiounNao?--%%!<>"   // A0h
    ".:%|++++++|+++++"   // B0h: shades, then single and double lines
    "++++-++++++++=++"   // C0h
    "+++++++++++#m[]\""  // D0h: the full block and the half blocks
    "aBGnEoutOOOd8oen"   // E0h
    "=+><()/~o..vn2# ";  // F0h
static_assert(sizeof LOW_STAND_INS - 1 == FIRST_PRINTABLE, "one stand-in a control glyph");
static_assert(sizeof HIGH_STAND_INS - 1 == BYTE_VALUES - FIRST_HIGH_BYTE,
              "one stand-in a high byte");
constexpr char HOUSE_STAND_IN = '^';  // the glyph of 7Fh

// The locale variable that decides the character set: the first set of
// LC_ALL, LC_CTYPE and LANG, as the C library reads them.
const char* locale_variable()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "";
}

// A locale name's character set: what follows its dot, up to any '@'.
std::string_view charset_of_locale_name(std::string_view name)
{
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    std::string_view charset = name.substr(dot + 1);
    return charset.substr(0, charset.find('@'));
}

char continuation(char32_t code_point, unsigned shift)
{
    return static_cast<char>(CONTINUATION | ((code_point >> shift) & CONTINUATION_MASK));
}

}  // namespace

bool names_utf8(std::string_view charset)
{
    std::string letters;
    for (char c : charset)
        if (std::isalnum(static_cast<unsigned char>(c)))
            letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return letters == "UTF8";
}

TextEncoding locale_text_encoding()
{
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string kept = current != nullptr ? current : "C";
    bool utf8 = std::setlocale(LC_CTYPE, "") != nullptr
                    ? names_utf8(nl_langinfo(CODESET))
                    : names_utf8(charset_of_locale_name(locale_variable()));
    std::setlocale(LC_CTYPE, kept.c_str());
    return utf8 ? TextEncoding::utf8 : TextEncoding::ascii;
}

TextEncoding descriptor_text_encoding(int descriptor)
{
    return isatty(descriptor) == 1 ? locale_text_encoding() : TextEncoding::utf8;
}

char32_t cp437_glyph(uint8_t byte)
{
    if (byte == EMPTY_GLYPH_LOW || byte == EMPTY_GLYPH_HIGH) return U' ';
    return cp437_code_point(byte);
}

int cp437_from_unicode(char32_t code_point)
{
    if (code_point >= FIRST_PRINTABLE && code_point <= LAST_ASCII_PRINTABLE)
        return static_cast<int>(code_point);
    return high_byte_of(code_point);
}

void append_utf8(std::string& out, char32_t code_point)
{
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

char cp437_ascii_glyph(uint8_t byte)
{
    if (byte < FIRST_PRINTABLE) return LOW_STAND_INS[byte];
    if (byte < DELETE_BYTE) return static_cast<char>(byte);
    if (byte == DELETE_BYTE) return HOUSE_STAND_IN;
    return HIGH_STAND_INS[byte - FIRST_HIGH_BYTE];
}

void append_glyph(std::string& out, uint8_t byte, TextEncoding encoding)
{
    if (encoding == TextEncoding::ascii)
        out += cp437_ascii_glyph(byte);
    else
        append_utf8(out, cp437_glyph(byte));
}

std::string cp437_text(std::string_view text, TextEncoding encoding)
{
    std::string shown;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < FIRST_PRINTABLE || byte == DELETE_BYTE) continue;
        if (encoding == TextEncoding::ascii)
            shown += cp437_ascii_glyph(byte);
        else
            append_utf8(shown, cp437_code_point(byte));
    }
    return shown;
}

namespace {

bool is_control_byte(unsigned char byte) { return byte < FIRST_PRINTABLE || byte == DELETE_BYTE; }

// A control as C writes it: the line ends and the tab by their letters, any
// other as "\x1B" and so on.
std::string escaped_control(unsigned char byte)
{
    switch (byte) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: break;
    }
    constexpr size_t ESCAPE_BYTES = 8;
    char text[ESCAPE_BYTES];
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(byte));
    return text;
}

// A control at the start of `text` shown escaped onto `shown`: a C0 control
// or Delete, or a C1 control written as UTF-8 (U+0080-U+009F). The bytes it
// took, or 0 when the text does not start with one.
size_t take_control(std::string_view text, std::string& shown)
{
    auto byte = static_cast<unsigned char>(text[0]);
    if (is_control_byte(byte)) {
        shown += escaped_control(byte);
        return 1;
    }
    char32_t code_point = 0;
    size_t length = decode_utf8(text, code_point);
    if (length != 2 || code_point >= FIRST_PRINTABLE_ABOVE_C1) return 0;
    shown += escaped(code_point);
    return length;
}

// The character at the start of `text` onto `shown`: printable ASCII (and
// a line end, when `line_end` allows) as it is, a printable character beyond
// it as it is or named, anything else as '?'. The bytes it took.
size_t take_character(std::string_view text, TextEncoding encoding, bool line_end,
                      std::string& shown)
{
    auto byte = static_cast<unsigned char>(text[0]);
    bool plain =
        (byte == '\n' && line_end) || (byte >= FIRST_PRINTABLE && byte <= LAST_ASCII_PRINTABLE);
    char32_t code_point = byte;
    size_t length = plain ? 1 : printable_character_length(text, code_point);
    if (length > 1 && (hides_text(code_point) || encoding == TextEncoding::ascii)) {
        shown += escaped(code_point);
    } else if (length > 0) {
        shown.append(text.substr(0, length));
    } else {
        shown += static_cast<char>(REPLACEMENT);
        length = 1;
    }
    return length;
}

// printable_text, and with `one_line` printable_field, where every control
// is shown escaped, the line end too.
std::string printable(std::string_view text, TextEncoding encoding, bool one_line)
{
    std::string shown;
    while (!text.empty()) {
        size_t taken = one_line ? take_control(text, shown) : 0;
        if (taken == 0) taken = take_character(text, encoding, !one_line, shown);
        text.remove_prefix(taken);
    }
    return shown;
}

}  // namespace

std::string printable_text(std::string_view text, TextEncoding encoding)
{
    return printable(text, encoding, false);
}

std::string printable_field(std::string_view text, TextEncoding encoding)
{
    return printable(text, encoding, true);
}

std::string cp437_field(std::string_view text, TextEncoding encoding)
{
    std::string unicode;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // A control stays one here, for printable_field to show escaped.
        if (is_control_byte(byte))
            unicode += c;
        else
            append_utf8(unicode, cp437_code_point(byte));
    }
    return printable_field(unicode, encoding);
}

std::string code_page_437_name(std::string_view host_name)
{
    std::string name;
    while (!host_name.empty()) {
        char32_t character = 0;
        size_t length = decode_utf8(host_name, character);
        int byte = length > 0 ? name_byte(character) : REPLACEMENT;
        name += static_cast<char>(byte);
        host_name.remove_prefix(length > 0 ? length : 1);
    }
    return name;
}
