// The status and help screens as the viewer relies on them: the status
// fields where the viewer prints, the help panel's keys in their colours,
// and nothing outside the panels.
#include <cstring>

#include "program/screens/screens.h"
#include "viewer_fixture.h"

namespace {

// Attribute bytes hold the foreground colour in the low four bits and the background in the high
// four, so each of these is a colour on a black background.
constexpr uint8_t BRIGHT_WHITE = 0x0F;
constexpr uint8_t LIGHT_GREY = 0x07;
constexpr uint8_t DARK_GREY = 0x08;
constexpr uint8_t BLUE = 0x01;
constexpr uint8_t LIGHT_BLUE = 0x09;
// The glyph that fills every cell of a status field's width, where the viewer later prints the
// field's value.
constexpr uint8_t FIELD_SQUARE = 0xFE;

// A cell of an image, counted from 1: its glyph, then its attribute.
const uint8_t* image_cell(const uint8_t* image, int column, int row)
{
    // Images are laid out like text memory, ROW_BYTES to a row and CELL_BYTES to a cell, counted
    // from 1. For example, column 3 of row 4 starts at 3 * ROW_BYTES + 2 * CELL_BYTES.
    return image + (row - 1) * ROW_BYTES + (column - 1) * CELL_BYTES;
}

// Reads the glyph bytes of `length` cells rightwards along one row. The caller keeps column +
// length - 1 inside the image.
std::string image_text(const uint8_t* image, int column, int row, int length)
{
    std::string text;
    for (int i = 0; i < length; ++i)
        text += static_cast<char>(image_cell(image, column + i, row)[0]);
    return text;
}

// Reads the attribute bytes of the same run of cells, for comparing colour sequences.
std::vector<uint8_t> image_attributes(const uint8_t* image, int column, int row, int length)
{
    std::vector<uint8_t> attributes;
    for (int i = 0; i < length; ++i) attributes.push_back(image_cell(image, column + i, row)[1]);
    return attributes;
}

TEST(StatusScreen, EachFieldStartsWhereTheViewerPrintsIt)
{
    // `column` is the field's first square, counted from 1, and `width` is how many squares the
    // viewer may fill. Labels all start at column 3.
    struct Field {
        const char* label;
        int column, row, width;
    } fields[] = {
        {"Filename", 13, 4, 12},    {"Author", 11, 5, 20},      {"Description", 16, 6, 30},
        {"Size (bytes)", 17, 7, 5}, {"Lines", 10, 8, 3},        {"Start Mode", 15, 9, 7},
        {"Speed", 10, 10, 5},       {"Free Memory", 16, 11, 6},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.label);
        EXPECT_EQ(image_text(status_screen, 3, f.row, static_cast<int>(std::strlen(f.label))),
                  f.label);
        // The two cells before the first square must read space then bracket, so a value printed
        // at `column` never overwrites the label.
        EXPECT_EQ(image_text(status_screen, f.column - 2, f.row, 2), " [");
        for (int i = 0; i < f.width; ++i)
            EXPECT_EQ(image_cell(status_screen, f.column + i, f.row)[0], FIELD_SQUARE);
        EXPECT_EQ(image_cell(status_screen, f.column + f.width, f.row)[0], ']');
        // The closing bracket sits right after the last square, in dark grey.
        EXPECT_EQ(image_cell(status_screen, f.column + f.width, f.row)[1], DARK_GREY);
        // Each label's first three letters step from dark grey through light grey to bright white.
        EXPECT_EQ(image_attributes(status_screen, 3, f.row, 3),
                  (std::vector<uint8_t>{DARK_GREY, LIGHT_GREY, BRIGHT_WHITE}));
    }
    EXPECT_EQ(image_text(status_screen, 11, 2, 27), "Brindlecap v3.0 File Status");
}

TEST(HelpScreen, KeysAndMeaningsInTheirColours)
{
    const std::string up(1, '\x18'), down(1, '\x19');
    // Only the first attributes.size() cells of an entry are checked. "Status Screen" therefore
    // checks just its first letter's dark grey, while the keys check every cell.
    struct Entry {
        int column, row;
        std::string text;
        std::vector<uint8_t> attributes;
    } entries[] = {
        {22,
         2,
         "Brindlecap v3.0",
         {DARK_GREY, LIGHT_GREY, BRIGHT_WHITE, BRIGHT_WHITE, BRIGHT_WHITE, BRIGHT_WHITE,
          BRIGHT_WHITE, BRIGHT_WHITE, BRIGHT_WHITE, BRIGHT_WHITE, LIGHT_GREY, DARK_GREY, LIGHT_GREY,
          BRIGHT_WHITE, BRIGHT_WHITE}},
        {3, 4, "M", {BLUE}},
        {7,
         4,
         "Toggle",
         {DARK_GREY, LIGHT_GREY, BRIGHT_WHITE, BRIGHT_WHITE, BRIGHT_WHITE, BRIGHT_WHITE}},
        {37, 5, "-", {BLUE}},
        {43,
         5,
         "Slower",
         {DARK_GREY, LIGHT_GREY, BRIGHT_WHITE, BRIGHT_WHITE, BRIGHT_WHITE, BRIGHT_WHITE}},
        {3, 6, up, {BLUE}},
        {3, 7, down, {BLUE}},
        {37, 7, "Enter", {BLUE, LIGHT_BLUE, LIGHT_BLUE, BRIGHT_WHITE, BRIGHT_WHITE}},
        {3, 8, "PG" + up, {BLUE, LIGHT_BLUE, BRIGHT_WHITE}},
        {3, 9, "PG" + down, {BLUE, LIGHT_BLUE, BRIGHT_WHITE}},
        {37, 9, "S", {BLUE}},
        {43, 9, "Status Screen", std::vector<uint8_t>(1, DARK_GREY)},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.text);
        EXPECT_EQ(image_text(help_screen, e.column, e.row, static_cast<int>(e.text.size())),
                  e.text);
        EXPECT_EQ(
            image_attributes(help_screen, e.column, e.row, static_cast<int>(e.attributes.size())),
            e.attributes);
    }
    // Checked for its text only, with no colours.
    EXPECT_EQ(image_text(help_screen, 7, 5, 28), "VGA Cycle (Good, crap, none)");
}

TEST(PanelImages, CornersAndNothingOutsideThePanels)
{
    // `columns` and `rows` give the panel's box, measured from the top-left of a full-screen
    // image.
    struct Image {
        const char* name;
        const uint8_t* cells;
        int columns, rows;
    } images[] = {{"status", status_screen, 47, 12}, {"help", help_screen, 57, 10}};
    for (const Image& image : images) {
        SCOPED_TRACE(image.name);
        // Each corner of the box must hold its own corner glyph, and the top-right corner is
        // bright white.
        EXPECT_EQ(image_cell(image.cells, 1, 1)[0], 0xDA);
        EXPECT_EQ(image_cell(image.cells, image.columns, 1)[0], 0xBF);
        EXPECT_EQ(image_cell(image.cells, 1, image.rows)[0], 0xC0);
        EXPECT_EQ(image_cell(image.cells, image.columns, image.rows)[0], 0xD9);
        EXPECT_EQ(image_cell(image.cells, image.columns, 1)[1], BRIGHT_WHITE);
        // Every cell of the 25 screen rows outside the box must be a light grey blank. ASSERT
        // stops at the first wrong cell instead of reporting hundreds.
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
                if (row <= image.rows && column <= image.columns) continue;
                ASSERT_EQ(image_cell(image.cells, column, row)[0], ' ') << column << ", " << row;
                ASSERT_EQ(image_cell(image.cells, column, row)[1], LIGHT_GREY)
                    << column << ", " << row;
            }
        }
    }
}

}  // namespace
