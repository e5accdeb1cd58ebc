// The card while a picture of another format is shown: its palette through
// the DAC, its font through the character generator, its letter width
// through the sequencer, as a DOS program loads them; the mode's own card
// again after it.
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "console/host.h"
#include "formats/picture_file.h"
#include "program/options/options.h"
#include "support/sauce_block.h"
#include "viewer_fixture.h"

namespace {

using PictureCard = ViewerTest;

constexpr uint8_t XBIN_PALETTE = 0x01, XBIN_FONT = 0x02, XBIN_512 = 0x10;

// A picture's palette whose every level differs from the card's own.
std::string odd_palette()
{
    std::string levels;
    for (int level = 0; level < 48; ++level) levels += static_cast<char>((level * 5 + 1) % 64);
    return levels;
}

// A font whose glyph c is c in every line, and, in a second set, c ^ FFh.
std::string numbered_font(int characters, int height)
{
    std::string font;
    for (int glyph = 0; glyph < characters; ++glyph)
        font += std::string(static_cast<size_t>(height),
                            static_cast<char>(glyph < 256 ? glyph : (glyph & 0xFF) ^ 0xFF));
    return font;
}

// A one-cell XBin: 'A' in colour 1 on 0.
std::string xbin(uint8_t flags, int font_height)
{
    std::string file = std::string("XBIN\x1a\x01\x00\x01\x00", 9) +
                       static_cast<char>(font_height) + static_cast<char>(flags);
    if (flags & XBIN_PALETTE) file += odd_palette();
    if (flags & XBIN_FONT) file += numbered_font(flags & XBIN_512 ? 512 : 256, font_height);
    return file + "A\x01";
}

// An Artworx picture: its palette through the EGA's 64 colours, register n
// at entry n's place in the 64 (0-5, 20, 7, 56-63), and a font of 16 lines.
std::string adf()
{
    std::string palette(192, '\0');
    const int places[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    const std::string levels = odd_palette();
    for (int colour = 0; colour < 16; ++colour)
        palette.replace(static_cast<size_t>(places[colour]) * 3, 3, levels, colour * 3, 3);
    return "\x01" + palette + numbered_font(256, 16) + "A\x01";
}

struct dac_load {
    int first = -1;           // the entry the write index named
    std::vector<int> levels;  // the data writes after it
};

// What the port log shows of the DAC's loading: each write index and the
// levels written after it.
std::vector<dac_load> dac_loads(const std::vector<HostEvent>& events)
{
    std::vector<dac_load> loads;
    for (const HostEvent& event : events) {
        if (event.kind != EventKind::port_write) continue;
        if (event.port == DAC_WRITE_INDEX_PORT) loads.push_back({event.value, {}});
        if (event.port == DAC_DATA_PORT && !loads.empty()) loads.back().levels.push_back(event.value);
    }
    return loads;
}

// The values written to a sequencer register, in order.
std::vector<int> sequencer_writes(const std::vector<HostEvent>& events, uint8_t index)
{
    std::vector<int> values;
    int selected = -1;
    for (const HostEvent& event : events) {
        if (event.kind != EventKind::port_write) continue;
        if (event.port == SEQUENCER_INDEX_PORT) selected = event.value;
        if (event.port == SEQUENCER_INDEX_PORT + 1 && selected == index)
            values.push_back(event.value);
    }
    return values;
}

uint8_t widened(uint8_t level) { return static_cast<uint8_t>(level << 2 | level >> 4); }

bool shows_palette(const Display& shown, const std::string& levels)
{
    for (int colour = 0; colour < 16; ++colour) {
        const auto* rgb = reinterpret_cast<const uint8_t*>(levels.data()) + colour * 3;
        DisplayColour wanted{widened(rgb[0]), widened(rgb[1]), widened(rgb[2])};
        if (shown.colours[colour] != wanted) return false;
    }
    return true;
}

std::vector<int> level_list(const std::string& levels)
{
    return std::vector<int>(levels.begin(), levels.end());
}

TEST_F(PictureCard, ThePicturesPaletteFontAndDotsAreLoadedAndTheCardsOwnComeBackAfter)
{
    sauce_fields nine;
    nine.data_type = 5;
    nine.file_type = 1;
    nine.flags = 0x04;
    struct Case {
        const char* what;
        const char* name;
        std::string file;
        bool palette;
        int map_select;  // the last character map select written, -1: none
        int dots, cell_height, rows;
        uint8_t glyph_a, second_set_glyph_a;  // 'A' in the sets of attribute bit 3 clear, set
    } cases[] = {
        {"XBin, palette and a font of 16 lines", "P.XB", xbin(XBIN_PALETTE | XBIN_FONT, 16), true,
         0x00, 8, 16, 25, 'A', 'A'},
        {"XBin, 512 characters: map 1 for bit 3", "P.XB",
         xbin(XBIN_PALETTE | XBIN_FONT | XBIN_512, 16), true, 0x04, 8, 16, 25, 'A', 'A' ^ 0xFF},
        {"XBin, a font of 8 lines: 80x50", "P.XB", xbin(XBIN_FONT, 8), false, 0x00, 8, 8, 50,
         'A', 'A'},
        {"XBin, a font of 14 lines", "P.XB", xbin(XBIN_FONT, 14), false, 0x00, 8, 14, 28, 'A',
         'A'},
        {"Artworx: the palette through the EGA's", "P.ADF", adf(), true, 0x00, 8, 16, 25, 'A',
         'A'},
        {"binary text asking 9 dots: the card's own", "P.BIN", "A\x01" + sauce_block(nine), false,
         -1, 9, 16, 25, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_viewer();
        folder.write(c.name, c.file);
        view(c.name, {});
        const std::vector<HostEvent> events = host.events();
        std::vector<dac_load> loads = dac_loads(events);
        if (c.palette) {
            ASSERT_EQ(loads.size(), 1u);
            EXPECT_EQ(loads[0].first, 0);
            EXPECT_EQ(loads[0].levels, level_list(odd_palette()));
        } else {
            EXPECT_TRUE(loads.empty());
        }
        std::vector<int> selects = sequencer_writes(events, SEQUENCER_CHARACTER_MAP_SELECT);
        EXPECT_EQ(selects.empty() ? -1 : selects.back(), c.map_select);
        Display shown = current_display();
        EXPECT_EQ(shown.dots, c.dots);
        EXPECT_EQ(shown.cell_height, c.cell_height);
        EXPECT_EQ(shown.rows, c.rows);
        EXPECT_EQ(shows_palette(shown, odd_palette()), c.palette);
        if (c.glyph_a != 0) {
            ASSERT_NE(shown.glyph('A', 0x01), nullptr);
            EXPECT_EQ(shown.glyph('A', 0x01)[c.cell_height - 1], c.glyph_a);
            EXPECT_EQ(shown.glyph('A', 0x09)[0], c.second_set_glyph_a);
        } else {
            EXPECT_EQ(shown.glyph('A', 0x01), nullptr) << "the ROM font";
        }

        // Enter: the next picture finds the mode's own card.
        fresh_viewer();
        EXPECT_EQ(view(c.name, {KEY_ENTER}), VIEW_NEXT_FILE);
        Display after = current_display();
        Display standard;
        EXPECT_EQ(after.dots, 9);
        EXPECT_EQ(after.cell_height, c.rows == 50 ? 8 : 16);
        EXPECT_EQ(after.glyph('A', 0x01), nullptr);
        EXPECT_EQ(after.glyph('A', 0x09), nullptr);
        for (int colour = 0; colour < 16; ++colour)
            EXPECT_EQ(after.colours[colour], standard.colours[colour]) << colour;
    }
}

TEST_F(PictureCard, TheOtherRowCountKeepsThePaletteAndShowsTheModesOwnFont)
{
    folder.write("P.XB", xbin(XBIN_PALETTE | XBIN_FONT, 16));
    view("P.XB", {extended(SCAN_RIGHT)});
    Display fifty = current_display();
    EXPECT_EQ(fifty.rows, 50);
    EXPECT_EQ(fifty.glyph('A', 0x01), nullptr) << "the 8x8 ROM font, not the picture's 16 lines";
    EXPECT_TRUE(shows_palette(fifty, odd_palette()));
    EXPECT_EQ(fifty.dots, 8);

    fresh_viewer();
    view("P.XB", joined({extended(SCAN_RIGHT), extended(SCAN_RIGHT)}));
    Display back = current_display();
    EXPECT_EQ(back.rows, 25);
    ASSERT_NE(back.glyph('A', 0x01), nullptr) << "its own font again";
    EXPECT_EQ(back.glyph('A', 0x01)[0], 'A');
}

TEST_F(PictureCard, DotsOptionOverridesTheFormats)
{
    program_options.dots = 9;
    folder.write("P.XB", xbin(XBIN_FONT, 16));
    view("P.XB", {});
    EXPECT_EQ(current_display().dots, 9);
}

// A picture of the format corpus (a compressed XBin of 320 rows, whose
// palette is not the card's own), as the host is handed it: in the colours
// and the font the file carries.
TEST_F(PictureCard, ACorpusXBinIsShownInItsOwnPaletteAndFont)
{
    const std::string path =
        std::string(BRINDLECAP_CORPUS) + "/../formats/files/icy__AK-TORCH.compressed.xb";
    if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "the format corpus is not here";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    picture_file_part part =
        picture_file(bytes.data(), bytes.size(), bytes.data(), bytes.size(), bytes.size(), path);
    const text_picture picture = read_picture(part.format, bytes.data(),
                                              static_cast<size_t>(part.picture_bytes), part.sauce,
                                              NO_COLUMNS_OPTION);
    ASSERT_TRUE(picture.has_palette && picture.has_font);

    view(path, {});
    Display shown = current_display();
    const std::string levels(reinterpret_cast<const char*>(&picture.palette.levels[0][0]), 48);
    EXPECT_TRUE(shows_palette(shown, levels));
    EXPECT_FALSE(shows_palette(shown, std::string(reinterpret_cast<const char*>(
                                                      &STANDARD_PALETTE.levels[0][0]),
                                                  48)));
    ASSERT_EQ(shown.cell_height, picture.font.height);
    for (int character = 0; character < 256; ++character) {
        const uint8_t* glyph = shown.glyph(static_cast<uint8_t>(character), 0x07);
        ASSERT_NE(glyph, nullptr);
        EXPECT_TRUE(std::equal(glyph, glyph + picture.font.height,
                               picture.font.bitmap.begin() + character * picture.font.height))
            << character;
    }
    EXPECT_EQ(shown.dots, 8);
}

}  // namespace
