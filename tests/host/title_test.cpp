// The terminal's title while a picture is shown: code page 437 made UTF-8,
// and no control byte of a file ever reaching the terminal through it.
#include "host/terminal/title.h"

#include <gtest/gtest.h>

#include <string>

TEST(Title, TitleAuthorAndGroupWithTheEmptyPartsLeftOut)
{
    const struct {
        const char* title;
        const char* author;
        const char* group;
        const char* shown;
    } cases[] = {
        {"Dawn", "Ann", "Crew", "Dawn \xe2\x80\x94 Ann (Crew)"},
        {"Dawn", "", "Crew", "Dawn (Crew)"},
        {"Dawn", "Ann", "", "Dawn \xe2\x80\x94 Ann"},
        {"", "Ann", "Crew", "Ann (Crew)"},
        {"", "", "Crew", "(Crew)"},
        {"PIC.ANS", "", "", "PIC.ANS"},
        // Code page 437 glyphs, a space for the blank FFh glyph.
        {"Caf\x82 \x84\xb0\xff!", "", "", "Caf\xc3\xa9 \xc3\xa4\xe2\x96\x91\xc2\xa0!"},
        // Every control byte goes, C0 and Delete; nothing of a sequence acts.
        {"\x1b]2;owned\x07\x1b\\ok\x7f\x01\x1f", "\x9b\x1b[31m", "\r\n",
         "]2;owned\\ok \xe2\x80\x94 \xc2\xa2[31m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        std::string shown = picture_title_text(c.title, c.author, c.group, TextEncoding::utf8);
        EXPECT_EQ(shown, c.shown);
        for (char byte : shown)
            EXPECT_TRUE(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F);
    }
}

TEST(Title, InAsciiTheGlyphsStandInAndTheDashIsPlain)
{
    EXPECT_EQ(picture_title_text("\xc9\xcd Caf\x82", "Ann\x9d", "Crew", TextEncoding::ascii),
              "+= Cafe - AnnY (Crew)");
}

TEST(Title, SetSequenceIsOneOperatingSystemCommand)
{
    EXPECT_EQ(set_title_sequence("Dawn"), "\x1b]2;Dawn\x1b\\");
}
