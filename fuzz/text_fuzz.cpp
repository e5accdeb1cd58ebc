// Text on its way to a terminal: names and messages (printable_text), names
// and fields that must keep to one line (printable_field, cp437_field) and
// code-page texts such as titles (cp437_text), in UTF-8 and in ASCII. What
// comes out must hold nothing a terminal acts on: no C0 control but the line
// end (and not that in one line), no Delete, no C1 control (80h-9Fh as bytes in ASCII,
// U+0080-U+009F in UTF-8), and UTF-8 that is well formed, checked here by a decoder of its own.
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/cp437_text.h"

namespace {

constexpr unsigned char DELETE = 0x7F;
constexpr char32_t FIRST_PRINTABLE = 0x20;
constexpr char32_t FIRST_C1 = 0x80;
constexpr char32_t LAST_C1 = 0x9F;

// Decodes one character at `at`; false when the bytes there are not well
// formed (a stray continuation, cut short, overlong, a surrogate, too large).
bool next_code_point(std::string_view text, size_t& at, char32_t& code_point)
{
    auto lead = static_cast<unsigned char>(text[at]);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || at + length > text.size()) return false;
    code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (int index = 1; index < length; ++index) {
        auto byte = static_cast<unsigned char>(text[at + index]);
        if ((byte & 0xC0) != 0x80) return false;
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    at += length;
    return code_point >= SMALLEST[length] && code_point < 0x110000 &&
           !(code_point >= 0xD800 && code_point <= 0xDFFF);
}

void check_utf8(std::string_view text, bool line_ends_allowed)
{
    for (size_t at = 0; at < text.size();) {
        char32_t code_point = 0;
        if (!next_code_point(text, at, code_point)) abort();
        if (code_point == '\n' && line_ends_allowed) continue;
        if (code_point < FIRST_PRINTABLE || code_point == DELETE) abort();
        if (code_point >= FIRST_C1 && code_point <= LAST_C1) abort();
    }
}

void check_ascii(std::string_view text, bool line_ends_allowed)
{
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == '\n' && line_ends_allowed) continue;
        if (byte < FIRST_PRINTABLE || byte >= DELETE) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    check_utf8(printable_text(input, TextEncoding::utf8), true);
    check_ascii(printable_text(input, TextEncoding::ascii), true);
    check_utf8(cp437_text(input, TextEncoding::utf8), false);
    check_ascii(cp437_text(input, TextEncoding::ascii), false);
    check_utf8(printable_field(input, TextEncoding::utf8), false);
    check_ascii(printable_field(input, TextEncoding::ascii), false);
    check_utf8(cp437_field(input, TextEncoding::utf8), false);
    check_ascii(cp437_field(input, TextEncoding::ascii), false);
    return 0;
}
