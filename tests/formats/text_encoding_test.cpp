// Code-page text for a terminal that is not UTF-8: which locales count as
// UTF-8, and the ASCII stand-ins that take the glyphs' place elsewhere.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/cp437_text.h"

namespace {

// Sets the locale variables for one case and puts the old ones back.
class LocaleVariables {
public:
    // Records each variable's value, or a single NUL character when it is unset. No environment
    // value can hold a NUL, so this marker stays distinct from a variable that is set but empty.
    LocaleVariables()
    {
        for (const char* name : NAMES) {
            const char* value = std::getenv(name);
            saved_.push_back(value != nullptr ? std::string(value) : std::string(1, '\0'));
        }
    }
    ~LocaleVariables()
    {
        // Restores in the order of NAMES, which is the order the constructor filled saved_. The
        // two must stay parallel.
        for (size_t index = 0; index < NAMES.size(); ++index) set(NAMES[index], saved_[index]);
    }
    void set(const char* name, const std::string& value)
    {
        // A leading NUL means unset. The empty string still goes through setenv, so the "empty
        // counts as unset" case really sets the variables to empty.
        if (!value.empty() && value[0] == '\0')
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    }

    // LC_ALL, then LC_CTYPE, then LANG. The cases below use this precedence: LC_ALL "C" beats LANG
    // "C.UTF-8" and gives ascii.
    static constexpr std::array<const char*, 3> NAMES = {"LC_ALL", "LC_CTYPE", "LANG"};

private:
    std::vector<std::string> saved_;
};

// Passed to set() to unset a variable, as opposed to "", which sets it empty.
const std::string UNSET(1, '\0');

TEST(TextEncoding, OnlyALocaleOfUtf8GetsUtf8)
{
    struct Case {
        std::string lc_all, lc_ctype, lang;
        TextEncoding expected;
    };
    const std::vector<Case> cases = {
        {UNSET, UNSET, UNSET, TextEncoding::ascii},  // the C locale
        {"C", UNSET, "C.UTF-8", TextEncoding::ascii},
        {"POSIX", UNSET, UNSET, TextEncoding::ascii},
        {UNSET, UNSET, "C.UTF-8", TextEncoding::utf8},
        {UNSET, "C.utf8", "C", TextEncoding::utf8},
        {"", "", "C.UTF-8", TextEncoding::utf8},  // empty counts as unset
        // Locales this machine may lack: the name's character set decides.
        {UNSET, UNSET, "xx_YY.UTF-8", TextEncoding::utf8},
        {UNSET, UNSET, "xx_YY.utf8@euro", TextEncoding::utf8},
        {UNSET, UNSET, "xx_YY.ISO-8859-1", TextEncoding::ascii},
        {UNSET, UNSET, "xx_YY", TextEncoding::ascii},
    };
    // One saver serves the whole loop. Each case sets all three variables, so nothing carries over
    // from the case before, and the real values come back only after the last case.
    LocaleVariables variables;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lc_all + "/" + c.lc_ctype + "/" + c.lang);
        variables.set("LC_ALL", c.lc_all);
        variables.set("LC_CTYPE", c.lc_ctype);
        variables.set("LANG", c.lang);
        EXPECT_EQ(locale_text_encoding(), c.expected);
    }
}

TEST(TextEncoding, UnicodeCharsetNamesInAnySpelling)
{
    // Letter case and separators ('-', '_' or none) do not matter. Other Unicode forms such as
    // UTF-16 do not count.
    for (const char* name : {"UTF-8", "utf8", "Utf_8", "UTF8"}) EXPECT_TRUE(names_utf8(name));
    for (const char* name : {"ANSI_X3.4-1968", "ISO-8859-1", "UTF-16", "", "KOI8-R"})
        EXPECT_FALSE(names_utf8(name)) << name;
}

TEST(AsciiGlyphs, EveryByteStandsInAsPrintableAscii)
{
    // Every one of the 256 bytes must map into 0x20..0x7E. Bytes already in that range must map to
    // themselves.
    for (int byte = 0; byte < 256; ++byte) {
        char shown = cp437_ascii_glyph(static_cast<uint8_t>(byte));
        EXPECT_TRUE(shown >= 0x20 && shown <= 0x7E) << byte;
        if (byte >= 0x20 && byte <= 0x7E) {
            EXPECT_EQ(shown, byte);
        }
    }
    // One of each row of the table, so that a stand-in out of place shows.
    struct Case {
        uint8_t byte;
        char shown;
    };
    for (Case c : std::vector<Case>{{0x00, ' '}, {0x03, 'v'}, {0x1F, 'v'}, {0x7F, '^'}, {0x80, 'C'},
                                    {0x8F, 'A'}, {0x9A, 'U'}, {0x9F, 'f'}, {0xA4, 'n'}, {0xAF, '>'},
                                    {0xB0, '.'}, {0xB2, '%'}, {0xBA, '|'}, {0xBF, '+'}, {0xC4, '-'},
                                    {0xCD, '='}, {0xD9, '+'}, {0xDB, '#'}, {0xDC, 'm'}, {0xDF, '"'},
                                    {0xE1, 'B'}, {0xEC, '8'}, {0xF1, '+'}, {0xFD, '2'}, {0xFE, '#'},
                                    {0xFF, ' '}})
        EXPECT_EQ(cp437_ascii_glyph(c.byte), c.shown) << int(c.byte);
}

TEST(AsciiGlyphs, TextLosesItsControlsAndKeepsToAscii)
{
    // Traced: C9 CD BB become "+=+", 82 becomes 'e' and 9D becomes 'Y'. ESC is dropped outright,
    // not replaced, so "[2J" remains as plain text.
    EXPECT_EQ(cp437_text("\xc9\xcd\xbb Caf\x82\x1b[2J\x9d", TextEncoding::ascii), "+=+ Cafe[2JY");
    EXPECT_EQ(printable_text("caf\xc3\xa9 \xe2\x95\x9d\x1b\n", TextEncoding::ascii),
              "caf\\u00E9 \\u255D?\n");
}

}  // namespace
