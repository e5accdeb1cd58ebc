// Cells into pixels as the VGA draws them: glyphs in their colours, the
// ninth dot, blink and the preset row scan.
#include "pixels/frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "pixels/reference_glyphs.h"

namespace {

constexpr int ATTRIBUTES = 256;

struct frame {
    std::vector<uint8_t> pixels;
    size_t width;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

frame draw(const std::vector<uint8_t>& cells, int rows, const vga_font& font, int dots,
           bool blink_enabled = true, bool blink_visible = true, int scan_offset = 0)
{
    frame_request request;
    request.cells = cells.data();
    request.rows = rows;
    request.scan_offset = scan_offset;
    request.dots = dots;
    request.blink_enabled = blink_enabled;
    request.blink_visible = blink_visible;
    frame out{std::vector<uint8_t>(frame_bytes(request, font), 0xEE), frame_width(dots)};
    paint_frame(request, font, out.pixels.data());
    return out;
}

// A font whose every glyph is solid, so that a cell's colours and its ninth
// dot show on every line.
vga_font solid_font()
{
    vga_font font;
    font.height = FONT_HEIGHT_50_ROWS;
    for (auto& glyph : font.rows)
        for (auto& line : glyph) line = 0xFF;
    return font;
}

// Every glyph of both fonts in every colour pair (bright backgrounds: blink
// off), in 9-dot cells, against FreeType's own bitmap of the glyph.
TEST(RenderFrame, EveryGlyphInEveryColourPairIsTheFontsBitmap)
{
    constexpr int CELLS = FONT_GLYPHS * ATTRIBUTES;
    constexpr int ROWS = CELLS / FRAME_COLUMNS + 1;
    std::vector<uint8_t> cells(static_cast<size_t>(ROWS) * FRAME_ROW_BYTES, 0);
    for (int cell = 0; cell < CELLS; ++cell) {
        cells[cell * 2] = static_cast<uint8_t>(cell % FONT_GLYPHS);
        cells[cell * 2 + 1] = static_cast<uint8_t>(cell / FONT_GLYPHS);
    }
    for (int height : {FONT_HEIGHT_25_ROWS, FONT_HEIGHT_50_ROWS}) {
        vga_font font;
        std::string problem;
        ASSERT_TRUE(load_vga_font(height, font, problem)) << problem;
        reference_glyphs reference;
        ASSERT_TRUE(draw_reference_glyphs(height, reference));
        frame out = draw(cells, ROWS, font, WIDE_CELL_DOTS, false);
        for (int cell = 0; cell < CELLS; ++cell) {
            int character = cell % FONT_GLYPHS, attribute = cell / FONT_GLYPHS;
            uint8_t foreground = attribute & 0x0F, background = attribute >> 4;
            int left = (cell % FRAME_COLUMNS) * WIDE_CELL_DOTS,
                top = (cell / FRAME_COLUMNS) * height;
            for (int line = 0; line < height; ++line)
                for (int dot = 0; dot < NARROW_CELL_DOTS; ++dot) {
                    uint8_t wanted = reference[character][line][dot] ? foreground : background;
                    ASSERT_EQ(out.at(left + dot, top + line), wanted)
                        << "height " << height << " character " << character << " attribute "
                        << attribute << " line " << line << " dot " << dot;
                }
        }
    }
}

TEST(RenderFrame, NinthDotRepeatsTheEighthOnlyForC0ToDF)
{
    vga_font font = solid_font();
    std::vector<uint8_t> cells(FRAME_ROW_BYTES * 4, 0);
    for (int character = 0; character < FONT_GLYPHS; ++character) {
        cells[character * 2] = static_cast<uint8_t>(character);
        cells[character * 2 + 1] = 0x1E;  // yellow on blue
    }
    frame wide = draw(cells, 4, font, WIDE_CELL_DOTS);
    ASSERT_EQ(wide.width, 720u);
    for (int character = 0; character < FONT_GLYPHS; ++character) {
        int left = (character % FRAME_COLUMNS) * WIDE_CELL_DOTS;
        int top = (character / FRAME_COLUMNS) * font.height;
        bool joined = character >= 0xC0 && character <= 0xDF;
        EXPECT_EQ(wide.at(left + 7, top), 0x0E) << character;
        EXPECT_EQ(wide.at(left + 8, top), joined ? 0x0E : 0x01) << character;
    }
    // A line-drawing glyph whose eighth dot is clear keeps a background ninth.
    font.rows[0xC4][0] = 0xFE;
    EXPECT_EQ(draw(cells, 4, font, WIDE_CELL_DOTS).at(0x44 * WIDE_CELL_DOTS + 8, font.height),
              0x01);

    frame narrow = draw(cells, 4, font, NARROW_CELL_DOTS);
    ASSERT_EQ(narrow.width, 640u);
    EXPECT_EQ(narrow.at(8, 0), 0x0E);  // the second cell begins right after the eighth dot
}

struct blink_case {
    bool blink_enabled;
    bool blink_visible;
    uint8_t glyph_colour;
    uint8_t background;
};

TEST(RenderFrame, BlinkHidesTheGlyphOrBrightensTheBackground)
{
    vga_font font;
    font.height = FONT_HEIGHT_50_ROWS;
    font.rows[uint8_t{'A'}][0] = 0x80;  // one dot set, the rest background
    std::vector<uint8_t> cells(FRAME_ROW_BYTES, 0);
    cells[0] = 'A';
    cells[1] = 0xCE;  // blink, background 4 (12 without blink), foreground 14
    const blink_case cases[] = {
        {true, true, 0x0E, 0x04},
        {true, false, 0x04, 0x04},
        {false, true, 0x0E, 0x0C},
        {false, false, 0x0E, 0x0C},
    };
    for (const blink_case& c : cases) {
        frame out = draw(cells, 1, font, WIDE_CELL_DOTS, c.blink_enabled, c.blink_visible);
        SCOPED_TRACE(testing::Message() << c.blink_enabled << c.blink_visible);
        EXPECT_EQ(out.at(0, 0), c.glyph_colour);
        EXPECT_EQ(out.at(1, 0), c.background);
        EXPECT_EQ(out.at(8, 7), c.background);
    }
}

// The preset row scan hides the first lines of the first row and shows as
// many of the row after the last.
TEST(RenderFrame, ScanOffsetShiftsTheFrameByScanLines)
{
    vga_font font;
    font.height = FONT_HEIGHT_50_ROWS;
    for (int line = 0; line < font.height; ++line) font.rows[uint8_t{'#'}][line] = 0x80 >> line;
    constexpr int ROWS = 3;
    std::vector<uint8_t> cells((ROWS + 1) * FRAME_ROW_BYTES, 0);
    for (int row = 0; row <= ROWS; ++row) {
        cells[row * FRAME_ROW_BYTES] = '#';
        cells[row * FRAME_ROW_BYTES + 1] = static_cast<uint8_t>(row + 1);  // a colour per row
    }
    for (int offset : {0, 1, 5, 7}) {
        frame out = draw(cells, ROWS, font, NARROW_CELL_DOTS, true, true, offset);
        ASSERT_EQ(out.pixels.size(), out.width * ROWS * font.height);
        for (int y = 0; y < ROWS * font.height; ++y) {
            int source = y + offset, row = source / font.height, line = source % font.height;
            for (int dot = 0; dot < NARROW_CELL_DOTS; ++dot)
                ASSERT_EQ(out.at(dot, y), dot == line ? row + 1 : 0)
                    << "offset " << offset << " y " << y << " dot " << dot;
        }
    }
}

}  // namespace
