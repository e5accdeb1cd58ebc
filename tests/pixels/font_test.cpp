// The character generator's glyphs: taken whole from the IBM fonts, each
// byte drawn as its code-page-437 character.
#include "pixels/font.h"

#include <gtest/gtest.h>

#include "pixels/reference_glyphs.h"

namespace {

const int FONT_HEIGHTS[] = {FONT_HEIGHT_25_ROWS, FONT_HEIGHT_EGA, FONT_HEIGHT_50_ROWS};

vga_font loaded_font(int height)
{
    vga_font font;
    std::string problem;
    EXPECT_TRUE(load_vga_font(height, font, problem)) << problem;
    return font;
}

TEST(VgaFont, EveryGlyphIsTheFontsOwnBitmap)
{
    for (int height : FONT_HEIGHTS) {
        vga_font font = loaded_font(height);
        reference_glyphs reference;
        ASSERT_TRUE(draw_reference_glyphs(height, reference)) << height;
        ASSERT_EQ(font.height, height);
        for (int byte = 0; byte < FONT_GLYPHS; ++byte)
            for (int line = 0; line < FONT_MAX_HEIGHT; ++line)
                for (int dot = 0; dot < 8; ++dot) {
                    bool set = (font.rows[byte][line] >> (7 - dot)) & 1;
                    bool wanted = line < height && reference[byte][line][dot];
                    ASSERT_EQ(set, wanted) << "height " << height << " byte " << byte << " line "
                                           << line << " dot " << dot;
                }
    }
}

// Shapes every VGA font shares, which tell that the bytes found the
// code-page-437 characters and that each glyph sits in its cell.
TEST(VgaFont, BlockAndLineCharactersFillTheirPartOfTheCell)
{
    for (int height : FONT_HEIGHTS) {
        vga_font font = loaded_font(height);
        for (int line = 0; line < height; ++line) {
            SCOPED_TRACE(testing::Message() << "height " << height << " line " << line);
            EXPECT_EQ(font.rows[0xDB][line], 0xFF);  // full block
            EXPECT_EQ(font.rows[0xDD][line], 0xF0);  // left half block
            EXPECT_EQ(font.rows[0xDE][line], 0x0F);  // right half block
            // The upper and lower half blocks share the cell between them
            // (not always evenly: the 8x16 ROM splits it 7 and 9).
            EXPECT_EQ(font.rows[0xDC][line] ^ font.rows[0xDF][line], 0xFF);
            EXPECT_EQ(font.rows[0x00][line], 0x00);
            EXPECT_EQ(font.rows[0x20][line], 0x00);
            EXPECT_EQ(font.rows[0xFF][line], 0x00);  // the no-break space
            EXPECT_NE(font.rows[0xB3][line], 0x00);  // the vertical line runs through
        }
        EXPECT_EQ(font.rows[0xDF][0], 0xFF);
        EXPECT_EQ(font.rows[0xDC][height - 1], 0xFF);
        int horizontal_lines = 0;
        for (int line = 0; line < height; ++line) horizontal_lines += font.rows[0xC4][line] == 0xFF;
        EXPECT_EQ(horizontal_lines, 1) << height;
    }
}

TEST(VgaFont, OnlyTheWantedGlyphsAreDrawn)
{
    vga_font all = loaded_font(FONT_HEIGHT_25_ROWS);
    glyph_set wanted;
    wanted.set('A').set(0xDB);
    vga_font some;
    std::string problem;
    ASSERT_TRUE(load_vga_font_glyphs(FONT_HEIGHT_25_ROWS, wanted, some, problem)) << problem;
    for (int byte = 0; byte < FONT_GLYPHS; ++byte)
        for (int line = 0; line < FONT_MAX_HEIGHT; ++line)
            ASSERT_EQ(some.rows[byte][line], wanted[byte] ? all.rows[byte][line] : 0) << byte;
}

TEST(VgaFont, AMissingFontNamesThePackageToInstall)
{
    const vga_font_source absent = {"Px_No_Such_Font.ttf", "Px No Such Font", "fonts-nowhere"};
    vga_font font;
    std::string problem;
    EXPECT_EQ(find_vga_font_file(absent), "");
    EXPECT_FALSE(load_vga_font_from(absent, FONT_HEIGHT_25_ROWS, ALL_GLYPHS, font, problem));
    EXPECT_NE(problem.find("Px_No_Such_Font.ttf"), std::string::npos) << problem;
    EXPECT_NE(problem.find("fonts-nowhere"), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos);

    problem.clear();
    EXPECT_FALSE(load_vga_font_file("/nonexistent/font.ttf", FONT_HEIGHT_25_ROWS, ALL_GLYPHS, font,
                                    problem));
    EXPECT_NE(problem.find("/nonexistent/font.ttf"), std::string::npos) << problem;

    problem.clear();
    EXPECT_FALSE(load_vga_font(12, font, problem)) << "no ROM font has 12 lines";
    EXPECT_FALSE(problem.empty());
}

}  // namespace
