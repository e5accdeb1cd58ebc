// The card's palette, character generator, clocking, row length and panning,
// driven through its ports as a DOS program drives them, and read back as
// the Display the hosts are given.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/host.h"
#include "console/vga.h"
#include "console/video_bios.h"
#include "host/headless/headless_host.h"

namespace {

class CardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        attach_host(&host);
        reset_console();
    }
    std::vector<std::pair<uint16_t, uint8_t>> port_writes() const
    {
        std::vector<std::pair<uint16_t, uint8_t>> writes;
        for (const HostEvent& e : host.events())
            if (e.kind == EventKind::port_write) writes.emplace_back(e.port, e.value);
        return writes;
    }
    HeadlessHost host;
};

void write_attribute(uint8_t index, uint8_t value)
{
    port_in(INPUT_STATUS_PORT);
    port_out(ATTRIBUTE_PORT, index | ATTRIBUTE_PALETTE_SOURCE);
    port_out(ATTRIBUTE_PORT, value);
}

void write_indexed(uint16_t port, uint8_t index, uint8_t value)
{
    port_out(port, index);
    port_out(static_cast<uint16_t>(port + 1), value);
}

DisplayColour rgb(uint8_t red, uint8_t green, uint8_t blue) { return {red, green, blue}; }

TEST_F(CardTest, TextModeShowsTheVgaColoursThroughPaletteAndDac)
{
    const DisplayColour expected[16] = {
        rgb(0x00, 0x00, 0x00), rgb(0x00, 0x00, 0xAA), rgb(0x00, 0xAA, 0x00), rgb(0x00, 0xAA, 0xAA),
        rgb(0xAA, 0x00, 0x00), rgb(0xAA, 0x00, 0xAA), rgb(0xAA, 0x55, 0x00), rgb(0xAA, 0xAA, 0xAA),
        rgb(0x55, 0x55, 0x55), rgb(0x55, 0x55, 0xFF), rgb(0x55, 0xFF, 0x55), rgb(0x55, 0xFF, 0xFF),
        rgb(0xFF, 0x55, 0x55), rgb(0xFF, 0x55, 0xFF), rgb(0xFF, 0xFF, 0x55), rgb(0xFF, 0xFF, 0xFF),
    };
    Display display = current_display();
    for (int colour = 0; colour < 16; ++colour)
        EXPECT_EQ(display.colours[colour], expected[colour]) << "colour " << colour;
}

TEST_F(CardTest, PortWritesReachTheColoursTheScreenShows)
{
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint8_t>> writes;  // 3C0h writes follow a status read
        int colour;
        DisplayColour shown;
    } cases[] = {
        {"DAC entry 1 rewritten, levels of 6 bits widened",
         {{0x3C8, 0x01}, {0x3C9, 0x3F}, {0x3C9, 0x20}, {0x3C9, 0x00}},
         1,
         rgb(0xFF, 0x82, 0x00)},
        {"levels above 3Fh lose their top bits",
         {{0x3C8, 0x02}, {0x3C9, 0xFF}, {0x3C9, 0x40}, {0x3C9, 0x01}},
         2,
         rgb(0xFF, 0x00, 0x04)},
        {"the write index moves on after blue",
         {{0x3C8, 0x03},
          {0x3C9, 0},
          {0x3C9, 0},
          {0x3C9, 0},
          {0x3C9, 0x15},
          {0x3C9, 0x15},
          {0x3C9, 0x15}},
         4,
         rgb(0x55, 0x55, 0x55)},
        {"a new index forgets a half-written entry",
         {{0x3C8, 0x07}, {0x3C9, 0}, {0x3C8, 0x07}, {0x3C9, 0x3F}, {0x3C9, 0x3F}, {0x3C9, 0x3F}},
         7,
         rgb(0xFF, 0xFF, 0xFF)},
        {"palette register 6 pointed at entry 06h: dark yellow, not brown",
         {{0x3C0, 0x06}, {0x3C0, 0x06}, {0x3C0, 0x20}},
         6,
         rgb(0xAA, 0xAA, 0x00)},
        {"colour select bits 3-2 are DAC bits 7-6",
         {{0x3C8, 0x41}, {0x3C9, 0x3F}, {0x3C9, 0}, {0x3C9, 0}, {0x3C0, 0x34}, {0x3C0, 0x04}},
         1,
         rgb(0xFF, 0x00, 0x00)},
        {"with mode control bit 7, colour select gives bits 5-4",
         {{0x3C8, 0x21},
          {0x3C9, 0},
          {0x3C9, 0x3F},
          {0x3C9, 0},
          {0x3C0, 0x34},
          {0x3C0, 0x02},
          {0x3C0, 0x30},
          {0x3C0, 0x8C}},
         1,
         rgb(0x00, 0xFF, 0x00)},
        {"the colour plane enable masks attribute bits",
         {{0x3C0, 0x32}, {0x3C0, 0x07}},
         15,
         rgb(0xAA, 0xAA, 0xAA)},
        {"the pel mask masks the DAC entry", {{0x3C6, 0x0F}}, 9, rgb(0x00, 0x00, 0xFF)},
        {"while the palette is loaded the screen shows the overscan colour",
         {{0x3C0, 0x11}, {0x3C0, 0x01}, {0x3C0, 0x0F}},
         15,
         rgb(0x00, 0x00, 0xAA)},
    };
    for (const Case& c : cases) {
        reset_console();
        port_in(INPUT_STATUS_PORT);  // the attribute writes start with an index
        for (auto [port, value] : c.writes) port_out(port, value);
        EXPECT_EQ(current_display().colours[c.colour], c.shown) << c.what;
    }
}

TEST_F(CardTest, DacReadsBackThroughItsReadIndex)
{
    const uint8_t levels[] = {0x01, 0x02, 0x03, 0x3D, 0x3E, 0x3F};
    set_dac_colours(0x80, 2, levels);
    uint8_t read[6] = {};
    read_dac_colours(0x80, 2, read);
    EXPECT_EQ(std::vector<uint8_t>(read, read + 6), std::vector<uint8_t>(levels, levels + 6));
    EXPECT_EQ(port_in(DAC_READ_INDEX_PORT), 0x03) << "reading";
    EXPECT_EQ(port_in(DAC_WRITE_INDEX_PORT), 0x82) << "the write index went on by two";
    port_out(DAC_WRITE_INDEX_PORT, 0);
    EXPECT_EQ(port_in(DAC_READ_INDEX_PORT), 0x00) << "writing";
}

TEST_F(CardTest, PaletteLoadIsTheBiosPortSequence)
{
    uint8_t entries[16];
    for (int i = 0; i < 16; ++i) entries[i] = static_cast<uint8_t>(i);
    host.clear_events();
    set_palette_registers(entries);
    auto writes = port_writes();
    ASSERT_EQ(writes.size(), 33u);
    EXPECT_EQ(writes[12], (std::pair<uint16_t, uint8_t>{0x3C0, 6}));
    EXPECT_EQ(writes[13], (std::pair<uint16_t, uint8_t>{0x3C0, 6}));
    EXPECT_EQ(writes.back(), (std::pair<uint16_t, uint8_t>{0x3C0, 0x20})) << "the screen on again";
    EXPECT_EQ(current_display().colours[6], rgb(0xAA, 0xAA, 0x00));
    EXPECT_EQ(current_display().colours[8], rgb(0x00, 0x00, 0x55)) << "entry 08h is dark blue";
}

// A font whose glyph c holds c XOR the line number in each scan line.
std::vector<uint8_t> numbered_font(int height)
{
    std::vector<uint8_t> glyphs(static_cast<size_t>(256 * height));
    for (int c = 0; c < 256; ++c)
        for (int line = 0; line < height; ++line)
            glyphs[c * height + line] = static_cast<uint8_t>(c ^ line);
    return glyphs;
}

TEST_F(CardTest, AFontLoadedIntoPlaneTwoIsTheFontShown)
{
    Display before = current_display();
    EXPECT_EQ(before.font[0], nullptr) << "the ROM font after a mode set";
    EXPECT_FALSE(before.has_two_character_sets());
    uint32_t changes = before.card_changes;

    std::vector<uint8_t> glyphs = numbered_font(16);
    load_font(0, glyphs.data(), 16, 0, 256);
    Display after = current_display();
    ASSERT_NE(after.font[0], nullptr);
    EXPECT_EQ(after.font[0], after.font[1]);
    EXPECT_GT(after.card_changes, changes);
    for (int c : {0x00, 0x41, 0xC4, 0xFF})
        for (int line : {0, 7, 15})
            EXPECT_EQ(after.glyph(c, 0x07)[line], c ^ line) << c << " " << line;
    EXPECT_EQ(after.glyph(0x41, 0x07)[16], 0) << "lines past the font's height are blank";

    // Text memory is as the program left it: the font went to plane 2 only.
    EXPECT_EQ(text_memory()[0], 0);
    // The load put the text mode values back: B800h in odd/even order.
    port_out(GRAPHICS_INDEX_PORT, GRAPHICS_MISCELLANEOUS);
    EXPECT_EQ(port_in(GRAPHICS_DATA_PORT), 0x0E);
    port_out(SEQUENCER_INDEX_PORT, SEQUENCER_MAP_MASK);
    EXPECT_EQ(port_in(SEQUENCER_DATA_PORT), 0x03);
}

TEST_F(CardTest, TheGraphicsWindowFollowsMapMaskMemoryModeAndReadMap)
{
    // Text mode maps memory at B800h: nothing answers at A000h.
    write_graphics_window(0x10, 0x55);
    EXPECT_EQ(read_graphics_window(0x10), 0xFF);
    EXPECT_EQ(current_display().font[0], nullptr);

    // A000h, odd/even: even addresses reach plane 0, odd ones plane 1, which
    // are the characters and attributes of text memory.
    write_indexed(GRAPHICS_INDEX_PORT, GRAPHICS_MISCELLANEOUS, MEMORY_MAP_A000_64K);
    write_graphics_window(0x20, 'A');
    write_graphics_window(0x21, 0x1E);
    EXPECT_EQ(text_memory()[0x20], 'A');
    EXPECT_EQ(text_memory()[0x21], 0x1E);
    EXPECT_EQ(read_graphics_window(0x21), 0x1E);

    // Sequential, plane 2 only: the byte lands in the font and not in text.
    write_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_MAP_MASK, 0x04);
    write_indexed(SEQUENCER_INDEX_PORT, SEQUENCER_MEMORY_MODE, 0x06);
    write_graphics_window(0x20 * 32 + 3, 0x81);
    EXPECT_EQ(text_memory()[0x20], 'A');
    write_indexed(GRAPHICS_INDEX_PORT, GRAPHICS_MODE, 0);
    write_indexed(GRAPHICS_INDEX_PORT, GRAPHICS_READ_MAP_SELECT, 2);
    EXPECT_EQ(read_graphics_window(0x20 * 32 + 3), 0x81);
    write_indexed(GRAPHICS_INDEX_PORT, GRAPHICS_READ_MAP_SELECT, 0);
    EXPECT_EQ(read_graphics_window(0x20), 'A') << "plane 0 in plain order";
    Display display = current_display();
    ASSERT_NE(display.font[0], nullptr);
    EXPECT_EQ(display.glyph(0x20, 0)[3], 0x81);
}

TEST_F(CardTest, CharacterMapSelectGivesTwoSetsChosenByAttributeBit3)
{
    std::vector<uint8_t> zeros(16 * 256, 0x00), ones(16 * 256, 0xFF);
    load_font(0, zeros.data(), 16, 0, 256);
    load_font(5, ones.data(), 16, 0, 256);
    host.clear_events();
    select_character_maps(5, 0);
    EXPECT_EQ(port_writes(),
              (std::vector<std::pair<uint16_t, uint8_t>>{{0x3C4, 0x03}, {0x3C5, 0x24}}))
        << "map A 5 is bits 5 and 2";
    Display display = current_display();
    EXPECT_TRUE(display.has_two_character_sets());
    EXPECT_EQ(display.glyph('x', 0x08)[0], 0xFF) << "bit 3 set: map A";
    EXPECT_EQ(display.glyph('x', 0x07)[0], 0x00) << "bit 3 clear: map B";
    EXPECT_EQ(character_map_base(5), 0x6000u);
    EXPECT_EQ(character_map_base(3), 0xC000u);

    set_text_mode(TEXT_MODE_80X25);
    display = current_display();
    EXPECT_FALSE(display.has_two_character_sets()) << "a mode set selects map 0 for both";
    EXPECT_EQ(display.font[0], nullptr) << "and loads the ROM font there";
}

TEST_F(CardTest, ClockingLineGraphicsCellHeightRowLengthAndPanning)
{
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint8_t>> writes;
        int dots, cell_height, rows, row_cells, pel_panning;
        bool line_graphics;
        uint16_t display_start;
        uint8_t preset_row_scan;
    } cases[] = {
        {"as a mode set leaves it", {}, 9, 16, 25, 80, 0, true, 0, 0},
        {"8-dot clocking", {{0x3C4, 0x01}, {0x3C5, 0x01}}, 8, 16, 25, 80, 0, true, 0, 0},
        {"line graphics off", {{0x3C0, 0x30}, {0x3C0, 0x08}}, 9, 16, 25, 80, 0, false, 0, 0},
        {"14-line cells", {{0x3D4, 0x09}, {0x3D5, 0x4D}}, 9, 14, 28, 80, 0, true, 0, 0},
        {"8-line cells", {{0x3D4, 0x09}, {0x3D5, 0x07}}, 9, 8, 50, 80, 0, true, 0, 0},
        {"rows of 202 cells", {{0x3D4, 0x13}, {0x3D5, 101}}, 9, 16, 25, 202, 0, true, 0, 0},
        {"9-dot panning 8 is none", {{0x3C0, 0x33}, {0x3C0, 0x08}}, 9, 16, 25, 80, 0, true, 0, 0},
        {"9-dot panning 0 is one dot",
         {{0x3C0, 0x33}, {0x3C0, 0x00}},
         9,
         16,
         25,
         80,
         1,
         true,
         0,
         0},
        {"9-dot panning 7 is eight dots",
         {{0x3C0, 0x33}, {0x3C0, 0x07}},
         9,
         16,
         25,
         80,
         8,
         true,
         0,
         0},
        {"8-dot panning 7 is seven dots",
         {{0x3C4, 0x01}, {0x3C5, 0x01}, {0x3C0, 0x33}, {0x3C0, 0x07}},
         8,
         16,
         25,
         80,
         7,
         true,
         0,
         0},
        {"8-dot panning 8 is none",
         {{0x3C4, 0x01}, {0x3C5, 0x01}, {0x3C0, 0x33}, {0x3C0, 0x08}},
         8,
         16,
         25,
         80,
         0,
         true,
         0,
         0},
        {"preset row scan bits 5-6 pan by characters",
         {{0x3D4, 0x08}, {0x3D5, 0x45}},
         9,
         16,
         25,
         80,
         0,
         true,
         2,
         5},
    };
    for (const Case& c : cases) {
        reset_console();
        bool attribute_index = true;
        for (auto [port, value] : c.writes) {
            if (port == ATTRIBUTE_PORT && attribute_index) port_in(INPUT_STATUS_PORT);
            if (port == ATTRIBUTE_PORT) attribute_index = !attribute_index;
            port_out(port, value);
        }
        Display d = current_display();
        EXPECT_EQ(d.dots, c.dots) << c.what;
        EXPECT_EQ(d.cell_height, c.cell_height) << c.what;
        EXPECT_EQ(d.rows, c.rows) << c.what;
        EXPECT_EQ(d.row_cells, c.row_cells) << c.what;
        EXPECT_EQ(d.pel_panning, c.pel_panning) << c.what;
        EXPECT_EQ(d.line_graphics, c.line_graphics) << c.what;
        EXPECT_EQ(d.display_start, c.display_start) << c.what;
        EXPECT_EQ(d.preset_row_scan, c.preset_row_scan) << c.what;
    }
}

TEST_F(CardTest, TheRowLengthIsTheStrideOfTheScreenInMemory)
{
    set_row_length(202);
    uint8_t* memory = text_memory();
    memory[(202 + 3) * 2] = 'R';
    memory[(202 + 3) * 2 + 1] = 0x4E;
    set_display_start(3);
    Display display = current_display();
    EXPECT_EQ(display.character_at(1, 0), 'R');
    EXPECT_EQ(display.attribute_at(1, 0), 0x4E);
}

TEST_F(CardTest, BiosServicesWriteWhatTheCardReads)
{
    set_character_dots(8);
    set_pel_panning(7);
    EXPECT_EQ(current_display().pel_panning, 7);
    set_character_dots(9);
    set_pel_panning(0);
    EXPECT_EQ(current_display().pel_panning, 0);
    set_pel_panning(8);
    EXPECT_EQ(current_display().pel_panning, 8);
    set_cell_height(14);
    EXPECT_EQ(current_display().cell_height, 14);
    port_out(CRTC_INDEX_PORT, CRTC_MAXIMUM_SCAN_LINE);
    EXPECT_EQ(port_in(CRTC_DATA_PORT), 0x4D) << "the line compare bit kept";
}

TEST_F(CardTest, AModeSetPutsEveryUnitBack)
{
    std::vector<uint8_t> glyphs = numbered_font(16);
    load_font(0, glyphs.data(), 16, 0, 256);
    const uint8_t white[] = {0x3F, 0x3F, 0x3F};
    set_dac_colours(0, 1, white);
    set_character_dots(8);
    set_row_length(160);
    set_pel_panning(3);
    write_attribute(ATTRIBUTE_MODE_CONTROL, 0x00);
    set_text_mode(TEXT_MODE_80X50);
    Display d = current_display();
    EXPECT_EQ(d.font[0], nullptr);
    EXPECT_EQ(d.colours[0], rgb(0, 0, 0));
    EXPECT_EQ(d.dots, 9);
    EXPECT_EQ(d.row_cells, 80);
    EXPECT_EQ(d.pel_panning, 0);
    EXPECT_TRUE(d.line_graphics);
    EXPECT_TRUE(d.blink_enabled);
    EXPECT_EQ(d.cell_height, 8);
    EXPECT_EQ(d.rows, 50);
}

}  // namespace
