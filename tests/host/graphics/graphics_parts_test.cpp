// The pixel host's pure parts: the terminal's answers, the choice of
// graphics, where the frame goes, and what kitty is sent frame by frame, in
// the card's colours, fonts, dots and panning.
#include <gtest/gtest.h>
#include <spng.h>

#include <memory>
#include <string>
#include <vector>

#include "host/graphics/graphics_host.h"
#include "host/graphics/kitty_screen.h"
#include "host/graphics/pixel_frame.h"
#include "host/graphics/pixel_layout.h"
#include "host/graphics/sixel_screen.h"
#include "host/graphics/terminal_replies.h"
#include "pixels/frame.h"

namespace {

// ---- The answers, fed whole and one byte at a time.

GraphicsAnswers answers_to(const std::string& bytes, std::string* others = nullptr)
{
    TerminalReplies whole;
    // Feeds one byte at a time, so every sequence is read across many calls to feed.
    for (char byte : bytes) whole.feed(static_cast<uint8_t>(byte));
    // other_bytes holds whatever was not part of an answer, such as keys typed while waiting.
    if (others != nullptr) *others = whole.other_bytes();
    return whole.answers();
}

// Cell size comes from CSI 6;height;width t, so "6;20;10t" gives width 10 and height 20.
// "?2;0;1000;1000S" gives a sixel width limit of 1000. A device-attributes answer listing 4 after
// the class turns sixel on, and that answer alone sets complete.
TEST(TerminalReplies, ReadsWhatEachTerminalAnswers)
{
    struct {
        const char* name;
        std::string bytes;
        bool complete, kitty, sixel;
        int cell_width, cell_height, sixel_width;
    } cases[] = {
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;c", true, true, false, 10, 20, 0},
        {"xterm vt340", "\x1b[6;17;9t\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;22c", true, false,
         true, 9, 17, 1000},
        {"a refusal", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?1;2c", true, false, false, 0, 0, 0},
        {"plain", "\x1b[?1;2c", true, false, false, 0, 0, 0},
        {"a class alone is no feature", "\x1b[?4c", true, false, false, 0, 0, 0},
        {"no end yet", "\x1b_Gi=31;OK\x1b\\", false, true, false, 0, 0, 0},
        {"BEL-ended string", "\x1b_Gi=31;OK\a\x1b[?62;4c", true, true, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicsAnswers answers = answers_to(c.bytes);
        EXPECT_EQ(answers.complete, c.complete);
        EXPECT_EQ(answers.kitty, c.kitty);
        EXPECT_EQ(answers.sixel, c.sixel);
        EXPECT_EQ(answers.cell_width, c.cell_width);
        EXPECT_EQ(answers.cell_height, c.cell_height);
        EXPECT_EQ(answers.sixel_width_limit, c.sixel_width);
    }
}

TEST(TerminalReplies, KeysTypedMeanwhileAreKept)
{
    std::string others;
    // The reply sequences are consumed. "ab" and ESC x stay in arrival order.
    GraphicsAnswers answers = answers_to("ab\x1b[6;16;8t\x1bx\x1b[?62;4c", &others);
    EXPECT_TRUE(answers.complete);
    EXPECT_EQ(others, "ab\x1bx");
}

TEST(TerminalReplies, TheQuestionsEndWithTheDeviceAttributes)
{
    std::string questions = graphics_questions();
    // rfind(…, 0) == 0 means the questions start with this kitty query, id 31. The answers above
    // reply to that id.
    EXPECT_EQ(questions.rfind("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\", 0), 0u);
    // The last question is primary device attributes, whose reply marks the answers complete.
    EXPECT_EQ(questions.substr(questions.size() - 3), "\x1b[c");
}

// ---- The choice.

TEST(PixelChoice, TheTerminalsAnswerUnlessForced)
{
    GraphicsAnswers kitty_and_sixel;
    kitty_and_sixel.kitty = kitty_and_sixel.sixel = true;
    GraphicsAnswers sixel_only;
    sixel_only.sixel = true;
    GraphicsAnswers nothing;
    CellSize cell{10, 20}, unknown{};
    struct {
        const char* name;
        PixelRequest request;
        const GraphicsAnswers& answers;
        bool tmux;
        CellSize cell;
        PixelProtocol expected;
        bool notice;
    } cases[] = {
        {"kitty first", PixelRequest::detect, kitty_and_sixel, false, cell, PixelProtocol::kitty, false},
        {"sixel", PixelRequest::detect, sixel_only, false, cell, PixelProtocol::sixel, false},
        {"none", PixelRequest::detect, nothing, false, cell, PixelProtocol::none, true},
        {"tmux", PixelRequest::detect, kitty_and_sixel, true, cell, PixelProtocol::none, true},
        {"forced in tmux", PixelRequest::sixel, nothing, true, cell, PixelProtocol::sixel, false},
        {"forced kitty", PixelRequest::kitty, sixel_only, false, cell, PixelProtocol::kitty, false},
        {"no cell size", PixelRequest::kitty, kitty_and_sixel, false, unknown, PixelProtocol::none, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // kitty is preferred when both are answered. Under tmux, detection gives none, but a
        // forced protocol ignores both tmux and the answers. An unknown cell size gives none even
        // when kitty is forced.
        PixelChoice choice = choose_pixel_protocol(c.request, c.answers, c.tmux, c.cell);
        EXPECT_EQ(choice.protocol, c.expected);
        // In these cases a notice appears exactly when the result is none.
        EXPECT_EQ(!choice.notice.empty(), c.notice) << choice.notice;
    }
}

TEST(PixelChoice, CellSizeFromTheAnswerElseTheWindowsDots)
{
    GraphicsAnswers answered;
    answered.cell_width = 9;
    answered.cell_height = 18;
    GraphicsAnswers silent;
    // An answered cell size wins over the window's dots.
    EXPECT_EQ(terminal_cell_size(answered, 1000, 1000, 80, 24).width, 9);
    // Otherwise the window's dots are divided by its cells: 804 / 80 = 10 and 434 / 24 = 18, in
    // integer division.
    CellSize measured = terminal_cell_size(silent, 804, 434, 80, 24);
    EXPECT_EQ(measured.width, 10);
    EXPECT_EQ(measured.height, 18);
    // With no dots, the size stays 0, which the choice above treats as unknown.
    EXPECT_EQ(terminal_cell_size(silent, 0, 0, 80, 24).width, 0);
}

// ---- The layout.

TEST(PixelLayout, LargestWholeScaleCentred)
{
    PixelRoom room;
    room.columns = 160;
    room.rows = 50;
    room.cell = {10, 20};  // 1600 x 1000 dots
    // 1600 / 720 and 1000 / 400 both give 2 whole times, so the scale is 2. Column and row count
    // from 1.
    PixelLayout layout = lay_out_frame(room, 720, 400);
    EXPECT_EQ(layout.scale, 2);
    // (1600 - 1440) / 2 = 80 dots: 8 cells; (1000 - 800) / 2 = 100: 5 cells.
    EXPECT_EQ(layout.column, 9);
    EXPECT_EQ(layout.x_offset, 0);
    EXPECT_EQ(layout.row, 6);
    EXPECT_EQ(layout.shown_height, 800);

    room.cell = {7, 13};  // 1120 x 650: scale 1, margins 200 and 125
    layout = lay_out_frame(room, 720, 400);
    EXPECT_EQ(layout.scale, 1);
    // 200 / 7 + 1 = 29 with 4 dots over; 125 / 13 + 1 = 10 with 8 dots over.
    EXPECT_EQ(layout.column, 200 / 7 + 1);
    EXPECT_EQ(layout.x_offset, 200 % 7);
    EXPECT_EQ(layout.row, 125 / 13 + 1);
    EXPECT_EQ(layout.y_offset, 125 % 13);
}

TEST(PixelLayout, SixelStartsAtACellAndEndsAboveTheLastRow)
{
    PixelRoom room;
    room.columns = 80;
    room.rows = 25;
    room.cell = {9, 17};  // 720 x 425: 24 rows are 408 dots, room for 402
    // whole_cells forces both offsets to zero. band_lines rounds the height up to sixel bands of 6
    // lines: 400 becomes 67 bands, or 402 lines.
    room.whole_cells = true;
    room.band_lines = 6;
    PixelLayout layout = lay_out_frame(room, 720, 400);
    EXPECT_EQ(layout.scale, 1);
    EXPECT_EQ(layout.x_offset, 0);
    EXPECT_EQ(layout.y_offset, 0);
    // The image must end no lower than the bottom of row 24, which keeps the last row clear. With
    // 408 dots here, the row can only be 1.
    EXPECT_LE((layout.row - 1) * 17 + 402, 24 * 17);

    room.rows = 24;  // 23 rows are 391 dots: the frame is cut to whole bands
    layout = lay_out_frame(room, 720, 400);
    // 391 / 6 gives 65 whole bands, which is 390 lines.
    EXPECT_EQ(layout.shown_height, 390);
    EXPECT_EQ(layout.row, 1);

    room.rows = 60;
    room.columns = 200;
    room.width_limit = 1000;  // the terminal's largest image
    // 1800 × 1020 dots would allow scale 2, but a 1440-dot-wide image exceeds the limit of 1000,
    // so the scale is 1.
    EXPECT_EQ(lay_out_frame(room, 720, 400).scale, 1);
}

// ---- kitty, frame by frame.

vga_font striped_font()
{
    // glyph ^ line makes every glyph, and every line within a glyph, differ, so a wrong glyph or
    // line shows up in the image.
    vga_font font;
    for (int glyph = 0; glyph < FONT_GLYPHS; ++glyph)
        for (int line = 0; line < FONT_MAX_HEIGHT; ++line)
            font.rows[glyph][line] = static_cast<uint8_t>(glyph ^ line);
    return font;
}

// Cell n holds character n & 0xFF with attribute n % 0x70 + 1, which ranges 1..0x70 and keeps bit
// 7 (blink) clear. The top row's number times FRAME_COLUMNS gives the first cell shown.
PixelFrame page_frame(int top_row, int scan_offset)
{
    PixelFrame frame;
    frame.memory.resize(65536);
    for (size_t cell = 0; cell < frame.memory.size() / 2; ++cell) {
        frame.memory[cell * 2] = static_cast<uint8_t>(cell);
        frame.memory[cell * 2 + 1] = static_cast<uint8_t>(cell % 0x70 + 1);  // no blink
    }
    frame.top_cell = top_row * FRAME_COLUMNS;
    crt_picture& picture = frame.picture;
    picture.display_start = static_cast<uint16_t>(frame.top_cell);
    picture.scan_offset = scan_offset;
    // Past the end of text memory the CRT reads on from its start.
    const size_t first = static_cast<size_t>(top_row) * FRAME_ROW_BYTES;
    // The copy takes one row more than the picture holds, for the row partly scrolled in by
    // scan_offset.
    const size_t count = static_cast<size_t>(picture.rows + 1) * FRAME_ROW_BYTES;
    picture.cells.clear();
    for (size_t at = 0; at < count; ++at)
        picture.cells.push_back(frame.memory[(first + at) % frame.memory.size()]);
    return frame;
}

class KittyFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 1440 × 800 is 720 × 400 doubled, placed at row 2, column 3. reset must run before any
        // show.
        layout.scale = 2;
        layout.column = 3;
        layout.row = 2;
        layout.shown_width = 1440;
        layout.shown_height = 800;
        screen.reset(layout);
    }
    PixelLayout layout;
    KittyScreen screen;
    vga_font font = striped_font();
};

TEST_F(KittyFrames, AScrollIsOnePlacementOfTheStripSentOnce)
{
    // The first show transmits a PNG (a=t, f=100). Showing the same frame again sends nothing.
    std::string first = screen.show(page_frame(0, 0), true, font);
    EXPECT_NE(first.find("a=t,f=100"), std::string::npos);
    EXPECT_EQ(screen.show(page_frame(0, 0), true, font), "") << "nothing changed";
    for (int step = 1; step < 40; ++step) {
        // Steps go row by row and scan line by scan line, at 16 lines a cell. Each output is a
        // short placement only, never a new image.
        std::string out = screen.show(page_frame(step / 16, step % 16), true, font);
        EXPECT_LT(out.size(), 100u) << "step " << step;
        // 32 lines a cell at scale 2, 2 lines a scan line.
        std::string y = ",y=" + std::to_string((step / 16 * 16 + step % 16) * 2) + ",";
        EXPECT_NE(out.find(y), std::string::npos) << out;
        // Each placement starts by moving the cursor to the layout's row 2, column 3.
        EXPECT_EQ(out.rfind("\x1b[2;3H\x1b_Ga=p,", 0), 0u);
    }
}

TEST_F(KittyFrames, AChangeInPlaceIsAFrameAndTheNextScrollSendsTheStripAgain)
{
    screen.show(page_frame(0, 0), true, font);
    PixelFrame changed = page_frame(0, 0);
    // The byte is flipped in both the memory and the captured cells, because the test builds the
    // two separately.
    changed.memory[2 * FRAME_ROW_BYTES] ^= 1;  // a panel's cell
    changed.picture.cells[2 * FRAME_ROW_BYTES] ^= 1;
    std::string out = screen.show(changed, true, font);
    EXPECT_NE(out.find("i=1,"), std::string::npos) << "the frame image";
    EXPECT_EQ(screen.placed_image(), KittyScreen::FRAME_IMAGE_ID);
    PixelFrame scrolled = page_frame(1, 0);
    // The scrolled frame keeps the change, so the strip must be rebuilt, not reused.
    scrolled.memory = changed.memory;
    out = screen.show(scrolled, true, font);
    EXPECT_NE(out.find("a=t,f=100"), std::string::npos) << "the strip again";
    // The frame's placement goes before the strip's is made.
    EXPECT_NE(out.find("a=d,d=i,q=2,i=1,p=1"), std::string::npos);
}

TEST_F(KittyFrames, StripsOverlapByAScreenSoEveryFrameFitsOne)
{
    // At scale 2 a strip is 125 rows of 16 lines; the next starts 26 rows
    // before its end.
    std::string out = screen.show(page_frame(98, 0), true, font);
    // Row 98 still fits the first strip.
    uint32_t first_strip = screen.placed_image();
    // 125 − 26 = 99, so the second strip begins at row 99, and row 99 sits at its y = 0.
    out = screen.show(page_frame(99, 0), true, font);
    EXPECT_NE(screen.placed_image(), first_strip);
    EXPECT_NE(out.find(",y=0,"), std::string::npos) << "the next strip's top";
    // Near the end of memory the screen wraps: a frame of its own.
    screen.show(page_frame(400, 0), true, font);
    EXPECT_EQ(screen.placed_image(), KittyScreen::FRAME_IMAGE_ID);
}

// ---- The card's output in kitty's images.

// The first image a kitty output transmits, decoded to 8-bit RGB.
struct sent_image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Three bytes per pixel, row after row.
    const uint8_t* at(uint32_t x, uint32_t y) const { return &rgb[(y * width + x) * 3]; }
};

// Each letter adds 6 bits. Once 8 or more are gathered, the top 8 of them become a byte and count
// keeps the leftover bits. Two letters give 12 bits: one byte out, 4 bits kept. The cast reads
// only the bits just above count, so bits shifted off the 32-bit word never matter.
std::vector<uint8_t> base64_decode(const std::string& text)
{
    const std::string letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char letter : text) {
        size_t value = letters.find(letter);
        if (value == std::string::npos) continue;  // '=' padding
        bits = bits << 6 | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return bytes;
}

sent_image first_image(const std::string& out)
{
    std::string payload;
    // The loop starts at the first transmission. Each chunk's base64 runs from its ';' to ST, and
    // "m=1" just before the ';' means another chunk follows.
    for (size_t at = out.find("\x1b_Ga=t"); at != std::string::npos;) {
        size_t semicolon = out.find(';', at), end = out.find("\x1b\\", at);
        payload += out.substr(semicolon + 1, end - semicolon - 1);
        bool more = out.compare(semicolon - 3, 3, "m=1") == 0;
        at = more ? end + 2 : std::string::npos;
    }
    std::vector<uint8_t> png = base64_decode(payload);
    sent_image image;
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), spng_ctx_free);
    spng_ihdr header{};
    size_t size = 0;
    // On any PNG error the image stays 0 × 0, which the tests' width assertions catch.
    if (spng_set_png_buffer(context.get(), png.data(), png.size()) != 0 ||
        spng_get_ihdr(context.get(), &header) != 0 ||
        spng_decoded_image_size(context.get(), SPNG_FMT_RGB8, &size) != 0)
        return image;
    image.rgb.resize(size);
    if (spng_decode_image(context.get(), image.rgb.data(), size, SPNG_FMT_RGB8, 0) != 0)
        return image;
    image.width = header.width;
    image.height = header.height;
    return image;
}

// Text memory whose cell n holds 'A' in foreground n % 15 + 1 on black, and
// a program's font whose every glyph lights its left four dots.
struct CardScreen {
    std::vector<uint8_t> memory = std::vector<uint8_t>(65536);
    // 0xF0 lights the left four dots of every line of every glyph.
    std::vector<uint8_t> glyphs = std::vector<uint8_t>(256 * DISPLAY_GLYPH_BYTES, 0xF0);
    Display display;
    CardScreen()
    {
        for (size_t cell = 0; cell < memory.size() / 2; ++cell) {
            memory[cell * 2] = 'A';
            memory[cell * 2 + 1] = static_cast<uint8_t>(cell % 15 + 1);
        }
        display.text_memory = memory.data();
        display.text_memory_bytes = memory.size();
        display.cursor_shape = 0;
        display.font[0] = display.font[1] = glyphs.data();
        // Colour n is (16n, 255 − 16n, 0x33), so colour 1 is (16, 239, 51).
        for (int colour = 0; colour < DISPLAY_COLOURS; ++colour)
            display.colours[colour] = DisplayColour{static_cast<uint8_t>(colour * 16),
                                                    static_cast<uint8_t>(255 - colour * 16), 0x33};
        display.card_changes = 1;
    }
    // Compares one pixel with a palette entry, channel by channel.
    bool shows(const sent_image& image, uint32_t x, uint32_t y, int colour) const
    {
        const DisplayColour& wanted = display.colours[colour];
        const uint8_t* got = image.at(x, y);
        return got[0] == wanted.red && got[1] == wanted.green && got[2] == wanted.blue;
    }
};

// At scale 2, 80 cells of 8 dots make 1280 pixels, and 9 dots make 1440. The lit dots 0–3 end at
// pixel 8. Panned 3, only dot 3 of the first cell stays lit, so dark starts at (4 − 3) × 2 = 2 and
// the second cell at (9 − 3) × 2 = 12.
TEST_F(KittyFrames, StripsAndFramesAreDrawnInTheCardsColoursFontAndDots)
{
    struct Case {
        const char* what;
        int dots, panning;
        uint32_t width;        // of the image, at scale 2
        uint32_t second_cell;  // x of the second cell's first dot
        uint32_t first_dark;   // x of the first cell's first dark dot
    } cases[] = {
        {"8-dot letters, a strip", 8, 0, 1280, 16, 8},
        {"9-dot letters, a strip", 9, 0, 1440, 18, 8},
        {"9 dots panned 3 left, a frame", 9, 3, 1440, 12, 2},
    };
    vga_font rom_font;  // blank: any lit dot is the program's font
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardScreen card;
        card.display.dots = c.dots;
        card.display.pel_panning = c.panning;
        // Resets for each case so that no strip is reused from the case before.
        screen.reset(layout);
        std::string out = screen.show(capture_pixel_frame(card.display), true, rom_font);
        // Panning is drawn as a frame, not a placed strip.
        EXPECT_EQ(screen.placed_image() == KittyScreen::FRAME_IMAGE_ID, c.panning != 0);
        sent_image image = first_image(out);
        ASSERT_EQ(image.width, c.width);
        EXPECT_TRUE(card.shows(image, 0, 0, 1)) << "the first cell's lit dots, colour 1";
        EXPECT_TRUE(card.shows(image, c.first_dark - 1, 0, 1));
        EXPECT_TRUE(card.shows(image, c.first_dark, 0, 0)) << "its dark ones, colour 0";
        EXPECT_TRUE(card.shows(image, c.second_cell, 0, 2)) << "the second cell, colour 2";
    }
}

// A picture wider than the screen: its rows lie the row length apart in
// memory, and the display start counts from any cell of a row.
TEST_F(KittyFrames, AWideRowLengthIsSentAsAFrameOfTheRowsTheCardShows)
{
    CardScreen card;
    card.display.row_cells = 202;
    card.display.display_start = 3;
    card.display.cell_height = 8;
    card.display.rows = 50;
    // 9 = one 8-line cell plus one line, so the top moves a row down: cell 3 + 202 = 205.
    card.display.preset_row_scan = 9;  // a cell and a scan line up
    PixelFrame frame = capture_pixel_frame(card.display);
    EXPECT_EQ(frame.top_cell, 3 + 202) << "the row below, a row length further on";
    sent_image image = first_image(screen.show(frame, true, font));
    EXPECT_EQ(screen.placed_image(), KittyScreen::FRAME_IMAGE_ID);
    ASSERT_EQ(image.width, 1440u);
    // Cell 205 (colour 11) at the top; cell 407 (colour 3) a row of 8 lines,
    // less the one scrolled away, further down; at scale 2.
    EXPECT_TRUE(card.shows(image, 0, 0, 205 % 15 + 1));
    EXPECT_TRUE(card.shows(image, 0, 7 * 2, 407 % 15 + 1));
}

TEST_F(KittyFrames, AStripIsSentAgainWhenTheCardChanges)
{
    CardScreen card;
    screen.show(capture_pixel_frame(card.display), true, font);
    card.display.colours[1] = DisplayColour{1, 2, 3};
    // Scrolling by a row would normally reuse the strip. The raised card_changes makes it be sent
    // again with the new colour 1.
    card.display.card_changes = 2;
    PixelFrame frame = capture_pixel_frame(card.display);
    frame.top_cell = FRAME_COLUMNS;  // a scroll by a row, which a strip serves
    frame.picture.display_start = FRAME_COLUMNS;
    sent_image image = first_image(screen.show(frame, true, font));
    ASSERT_GT(image.width, 0u) << "the strip again, in the new colours";
    EXPECT_TRUE(card.shows(image, 0, 0, 1));
}

TEST(SixelFrames, DrawnInTheCardsColoursAndAsWideAsItsDots)
{
    CardScreen card;
    card.display.dots = 8;
    PixelLayout layout;
    layout.shown_width = 640;
    layout.shown_height = 400;
    SixelScreen screen;
    screen.reset(layout);
    vga_font rom_font;
    // 80 cells of 8 dots by 400 lines give the raster size 640 × 400.
    std::string out = screen.show(capture_picture(card.display), true, rom_font);
    EXPECT_NE(out.find("\"1;1;640;400"), std::string::npos) << "80 letters of 8 dots";
    // Colour 1 is 16, 239, 51 of 255: 6%, 94%, 20%.
    EXPECT_NE(out.find("#1;2;6;94;20#"), std::string::npos) << out.substr(0, 200);
}

}  // namespace
