// File names of the real machine spelt in the PC's code page.
#include <gtest/gtest.h>

#include "formats/cp437_text.h"

namespace {

TEST(CodePage437Name, LettersTheCodePageHasBecomeItsBytesOthersAQuestionMark)
{
    struct Case {
        const char* host_name;
        const char* shown;
    } cases[] = {
        {"plain.ans", "plain.ans"},
        {"\xC3\xBCn\xC3\xAF"
         "code.ans",
         "\x81n\x8b"
         "code.ans"},                                      // ü, ï
        {"\xC3\x9F\xC3\xA9\xE2\x96\x88", "\xE1\x82\xDB"},  // ß, é, full block
        {"\xE6\x97\xA5\xE6\x9C\xAC.ans", "??.ans"},        // not in the code page
        {"\xE2\x82\xAC"
         "1",
         "?1"},                       // the euro sign neither
        {"\xF0\x9F\x98\x80!", "?!"},  // four bytes, one '?'
        {"\xFF.ans", "?.ans"},        // never UTF-8
        {"caf\xC3", "caf?"},          // cut short at the end
        {"\xC3(", "?("},              // lead without continuation
        {"\xC0\xAF", "??"},           // overlong '/'
        {"a\nb\x7F", "a\nb\x7F"},     // control bytes stay: the panel shows them as glyphs
    };
    for (const Case& c : cases) EXPECT_EQ(code_page_437_name(c.host_name), c.shown) << c.host_name;
}

}  // namespace
