/*
 * Checks the screen images from screens.h (usage, frontend and config) cell by cell against where
 * their texts, rules, blocks and colours should stand. Each image is read as a flat array of 80 x
 * 25 cells, two bytes a cell, glyph first and attribute second; glyph, attribute and text turn
 * 1-based console columns and rows into offsets into that array. The expect_ helpers bundle the
 * shapes that recur: a phrase shaded dark, light then bright, a blank rectangle, a run of one
 * glyph in one colour, and a rule that fades and breaks up towards its middle. The tests only read
 * the images, so they share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "program/screens/screens.h"

namespace {

// The images are 80 columns by 25 rows, so one image spans 80 * 25 * 2 = 4000 bytes.
constexpr int COLUMNS = 80;
constexpr int ROWS = 25;
constexpr uint8_t BLANK = ' ';
constexpr uint8_t LIGHT_GREY = 0x07;
constexpr uint8_t DARK_GREY = 0x08;
constexpr uint8_t BRIGHT_WHITE = 0x0F;
constexpr uint8_t BLUE = 0x01;
// Attribute bytes hold the background in the high nibble and the foreground in the low one, so
// 0x7F is foreground 0xF on background 0x7.
constexpr uint8_t WHITE_ON_GREY = 0x7F;
constexpr uint8_t DARK_ON_GREY = 0x78;
constexpr uint8_t RED = 0x04;
constexpr uint8_t THIN_LINE = 0xC4;
constexpr uint8_t VERTICAL_LINE = 0xB3;
constexpr uint8_t MIDDLE_DOT = 0xFA;

// Cells of an image, rows and columns counted from 1 as on the console.
uint8_t glyph(const uint8_t* image, int column, int row)
{
    // Cell (column, row) is number (row - 1) * 80 + column - 1, and each cell takes two bytes;
    // e.g. column 3, row 2 is cell 82, so its glyph is byte 164 and its attribute byte 165.
    return image[((row - 1) * COLUMNS + column - 1) * 2];
}
uint8_t attribute(const uint8_t* image, int column, int row)
{
    return image[((row - 1) * COLUMNS + column - 1) * 2 + 1];
}
// Reads length glyphs rightwards along one row; nothing stops it at column 80, so a longer read
// would run on into the next row's cells.
std::string text(const uint8_t* image, int column, int row, size_t length)
{
    std::string found;
    for (size_t i = 0; i < length; ++i)
        found += static_cast<char>(glyph(image, column + static_cast<int>(i), row));
    return found;
}

// Where a string should appear: row and column are 1-based console positions, and the text's
// length sets how many cells are compared.
struct placed_text {
    int row;
    int column;
    const char* text;
};

// A phrase starts dark grey, then light grey, and goes on bright white.
void expect_shaded_phrase(const uint8_t* image, const placed_text& placed)
{
    // Tags any failure below with the phrase, so a loop over many phrases shows which one failed.
    SCOPED_TRACE(placed.text);
    EXPECT_EQ(text(image, placed.column, placed.row, std::strlen(placed.text)), placed.text);
    // Only the first, second and last cells' colours are checked; the cells between may shade in
    // any way.
    EXPECT_EQ(attribute(image, placed.column, placed.row), DARK_GREY);
    EXPECT_EQ(attribute(image, placed.column + 1, placed.row), LIGHT_GREY);
    // The column of the final character, e.g. "USAGE:" at column 1 ends at column 6.
    int last = placed.column + static_cast<int>(std::strlen(placed.text)) - 1;
    EXPECT_EQ(attribute(image, last, placed.row), BRIGHT_WHITE);
}

// Checks glyphs only, not attributes, over an inclusive rectangle; ASSERT_EQ returns from this
// helper at the first non-blank cell, so one bad area fails once rather than once a cell, and the
// test itself goes on.
void expect_blank(const uint8_t* image, int left, int top, int right, int bottom)
{
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            ASSERT_EQ(glyph(image, column, row), BLANK) << "row " << row << " column " << column;
        }
    }
}

// Checks glyph and attribute of each cell from left to right inclusive; with left equal to right
// it checks one position.
void expect_run(const uint8_t* image, int row, int left, int right, uint8_t character,
                uint8_t colour)
{
    for (int column = left; column <= right; ++column) {
        ASSERT_EQ(glyph(image, column, row), character) << "row " << row << " column " << column;
        ASSERT_EQ(attribute(image, column, row), colour) << "row " << row << " column " << column;
    }
}

// A rule of thin lines that fades from bright white at both ends and breaks
// into gaps towards its middle.
void expect_fading_rule(const uint8_t* image, int row, int left, int right,
                        const std::set<uint8_t>& allowed)
{
    SCOPED_TRACE(row);
    EXPECT_EQ(attribute(image, left, row), BRIGHT_WHITE);
    EXPECT_EQ(attribute(image, right, row), BRIGHT_WHITE);
    // Holds if either neighbour of the centre column is a gap, e.g. for columns 1-79 the centre is
    // 40, so column 39 or 41 must be blank.
    EXPECT_EQ(glyph(image, (left + right) / 2 - 1, row) == BLANK ||
                  glyph(image, (left + right) / 2 + 1, row) == BLANK,
              true)
        << "gaps in the middle";
    // Colours are collected from non-blank cells only, since a gap shows no colour; the rule must
    // use exactly the three shades, no more and no fewer.
    std::set<uint8_t> colours;
    for (int column = left; column <= right; ++column) {
        uint8_t cell = glyph(image, column, row);
        // Each glyph must be in allowed: thin line or blank on the usage screen, middle dots too
        // on the config border.
        EXPECT_TRUE(allowed.count(cell)) << "column " << column;
        if (cell != BLANK) colours.insert(attribute(image, column, row));
    }
    EXPECT_EQ(colours, (std::set<uint8_t>{BRIGHT_WHITE, LIGHT_GREY, DARK_GREY}));
}

TEST(UsageScreenTest, TextsStandAtTheirRowsAndColumnsShaded)
{
    // Row 10's text starts at column 11, indented under the option lines above it.
    const placed_text texts[] = {
        {3, 1, "USAGE:"},
        {4, 1, "BC filespec [/Axx] [/Pxx]"},
        {6, 1, "filespec: The file(s) you want to view."},
        {7, 1, "/Ax     : Ansimation mode. x is the slow down factor in milliseconds."},
        {8, 1, "/C      : Config Menu"},
        {9, 1, "/Px     : Preview mode. x is the slow down factor in milliseconds."},
        {10, 11, "(X means nothing if you have cheap vga set up in the config.)"},
        {11, 1, "/A      : Add author/config codes to ANSi"},
        {12, 1, "/?      : Displays this screen."},
        {15, 1, "Press F1 for help while viewing."},
    };
    for (const placed_text& placed : texts) expect_shaded_phrase(usage_screen, placed);

    // The title fades the other way within each word.
    EXPECT_EQ(text(usage_screen, 1, 1, 15), "Brindlecap v3.0");
    // Each word starts bright white and ends dark grey: columns 1 and 10 bound the first word, 12
    // and 15 the second.
    EXPECT_EQ(attribute(usage_screen, 1, 1), BRIGHT_WHITE);
    EXPECT_EQ(attribute(usage_screen, 10, 1), DARK_GREY);
    EXPECT_EQ(attribute(usage_screen, 12, 1), BRIGHT_WHITE);
    EXPECT_EQ(attribute(usage_screen, 15, 1), DARK_GREY);
}

TEST(UsageScreenTest, RulesAndBlankRows)
{
    expect_fading_rule(usage_screen, 2, 1, 79, {THIN_LINE, BLANK});
    // Rows 14 and 16 repeat row 2's glyphs exactly, so the same rule closes the text block; only
    // glyphs are compared here, not colours.
    EXPECT_EQ(text(usage_screen, 1, 14, COLUMNS), text(usage_screen, 1, 2, COLUMNS));
    EXPECT_EQ(text(usage_screen, 1, 16, COLUMNS), text(usage_screen, 1, 2, COLUMNS));
    // Rows 5 and 13 separate the blocks of text; rows 20-25 and column 80 stay empty over the
    // whole image.
    for (int row : {5, 13}) expect_blank(usage_screen, 1, row, COLUMNS, row);
    expect_blank(usage_screen, 1, 20, COLUMNS, ROWS);
    expect_blank(usage_screen, COLUMNS, 1, COLUMNS, ROWS);
}

TEST(FrontendScreenTest, PanelAroundAnEmptyList)
{
    // The panel spans columns 1-79; column 80 and row 25 stay blank in light grey.
    const uint8_t* image = frontend_screen;
    expect_run(image, 10, 1, 79, 0xDF, WHITE_ON_GREY);
    // These are the same columns the file list test expects its fields under.
    const placed_text headings[] = {{11, 3, "Filename"}, {11, 16, "Md"},
                                    {11, 19, "An"},      {11, 22, "K"},
                                    {11, 26, "Author"},  {11, 47, "Description"}};
    for (const placed_text& heading : headings)
        EXPECT_EQ(text(image, heading.column, 11, std::strlen(heading.text)), heading.text);
    // Row 11's attributes are checked over the whole width, its glyphs only under the headings.
    for (int column = 1; column <= 79; ++column)
        EXPECT_EQ(attribute(image, column, 11), WHITE_ON_GREY) << column;
    expect_run(image, 12, 3, 76, 0xDC, DARK_ON_GREY);
    expect_run(image, 12, 78, 78, 0x18, WHITE_ON_GREY);
    // Rows 13-22 are ten list rows: an edge at column 2, empty light grey cells from 3 to 76 for
    // the list to fill, an edge at 77 and a column of its own at 78.
    for (int row = 13; row <= 22; ++row) {
        expect_run(image, row, 2, 2, 0xDE, DARK_ON_GREY);
        expect_run(image, row, 3, 76, BLANK, LIGHT_GREY);
        expect_run(image, row, 77, 77, 0xDD, WHITE_ON_GREY);
        expect_run(image, row, 78, 78, 0xB1, DARK_ON_GREY);
    }
    expect_run(image, 23, 3, 76, 0xDF, WHITE_ON_GREY);
    // Only the glyph is checked here, not its attribute.
    EXPECT_EQ(glyph(image, 78, 23), 0x19);
    expect_run(image, 24, 1, 79, 0xDC, DARK_ON_GREY);
    expect_run(image, 25, 1, COLUMNS, BLANK, LIGHT_GREY);
    for (int row = 1; row <= ROWS; ++row)
        expect_run(image, row, COLUMNS, COLUMNS, BLANK, LIGHT_GREY);
}

TEST(FrontendScreenTest, LogoIsBlocksAndShadesInRedWhiteAndGreys)
{
    const std::set<uint8_t> shapes = {BLANK, 0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF};
    const std::set<uint8_t> colours = {RED,       BRIGHT_WHITE,  LIGHT_GREY,
                                       DARK_GREY, WHITE_ON_GREY, DARK_ON_GREY};
    std::set<uint8_t> used;
    // The nine rows above the panel may hold only blank or listed shade glyphs in the six listed
    // colours; ASSERT stops at the first stray cell.
    for (int row = 1; row <= 9; ++row) {
        for (int column = 1; column <= COLUMNS; ++column) {
            ASSERT_TRUE(shapes.count(glyph(frontend_screen, column, row)))
                << "row " << row << " column " << column;
            ASSERT_TRUE(colours.count(attribute(frontend_screen, column, row)))
                << "row " << row << " column " << column;
            // Blank cells' colours are not counted, so red and bright white must each colour at
            // least one drawn glyph.
            if (glyph(frontend_screen, column, row) != BLANK)
                used.insert(attribute(frontend_screen, column, row));
        }
    }
    EXPECT_TRUE(used.count(RED) && used.count(BRIGHT_WHITE)) << "red beside white";
}

TEST(ConfigScreenTest, MenuTextsKeysAndBrackets)
{
    const uint8_t* image = config_screen;
    const placed_text names[] = {
        {3, 26, "Config"},       {5, 17, "VGA Type"}, {6, 17, "Default Screen Mode"},
        {7, 17, "Use Frontend"}, {8, 17, "Quit"},     {2, 22, "Brindlecap"},
        {2, 33, "v3.0"}};
    for (const placed_text& name : names) expect_shaded_phrase(image, name);
    // The title is also checked as one 15-cell string, which covers the space at column 32 between
    // its two words that the phrase checks skip.
    EXPECT_EQ(text(image, 22, 2, 15), "Brindlecap v3.0");
    const char keys[] = {'1', '2', '3', 'Q'};
    // Keys 1, 2, 3 and Q stand in blue in column 13 of rows 5-8, one to a row, beside the item
    // names from column 17.
    for (int i = 0; i < 4; ++i)
        expect_run(image, 5 + i, 13, 13, static_cast<uint8_t>(keys[i]), BLUE);
    // Each pair encloses a value field as wide as the gap between the brackets: columns 38-42 on
    // row 5 (five cells), 38-39 on row 6 (two) and 38-40 on row 7 (three).
    struct bracket {
        int row;
        int column;
        char character;
    } brackets[] = {{5, 37, '['}, {5, 43, ']'}, {6, 37, '['},
                    {6, 40, ']'}, {7, 37, '['}, {7, 41, ']'}};
    for (const bracket& b : brackets)
        expect_run(image, b.row, b.column, b.column, static_cast<uint8_t>(b.character), LIGHT_GREY);
    // The value fields between them are left blank for the menu to fill.
    expect_blank(image, 38, 5, 42, 5);
    expect_blank(image, 38, 6, 39, 6);
    expect_blank(image, 38, 7, 40, 7);
}

TEST(ConfigScreenTest, BorderAndSides)
{
    const uint8_t* image = config_screen;
    const std::set<uint8_t> side_colours = {LIGHT_GREY, DARK_GREY};
    // The frame is 57 columns by 10 rows; on rows 5 and 6 both sides are left open, with middle
    // dots on rows 4 and 7 at the ends of the gap.
    struct side {
        int row;
        uint8_t character;  // at columns 1 and 57
    } sides[] = {{2, VERTICAL_LINE}, {3, VERTICAL_LINE}, {4, MIDDLE_DOT},    {5, BLANK},
                 {6, BLANK},         {7, MIDDLE_DOT},    {8, VERTICAL_LINE}, {9, VERTICAL_LINE}};
    for (const side& s : sides) {
        for (int column : {1, 57}) {
            EXPECT_EQ(glyph(image, column, s.row), s.character)
                << "row " << s.row << " column " << column;
            // Blank side cells' colours are not checked; drawn side glyphs may be light or dark
            // grey.
            if (s.character != BLANK) {
                EXPECT_TRUE(side_colours.count(attribute(image, column, s.row)));
            }
        }
    }
    EXPECT_EQ(glyph(image, 1, 1), 0xDA);
    EXPECT_EQ(glyph(image, 57, 1), 0xBF);
    EXPECT_EQ(glyph(image, 1, 10), 0xC0);
    EXPECT_EQ(glyph(image, 57, 10), 0xD9);
    // Top and bottom edges fade like the usage screen's rule, but between the corners, columns
    // 2-56, and may also hold middle dots.
    for (int row : {1, 10}) expect_fading_rule(image, row, 2, 56, {THIN_LINE, BLANK, MIDDLE_DOT});
    // Only the top left 57 x 10 cells are shown; the rest is blank.
    expect_blank(image, 58, 1, COLUMNS, ROWS);
    expect_blank(image, 1, 11, COLUMNS, ROWS);
}

}  // namespace
