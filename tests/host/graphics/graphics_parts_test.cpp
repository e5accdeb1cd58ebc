// The pixel host's pure parts: the terminal's answers, the choice of
// graphics, where the frame goes, and what kitty is sent frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/graphics/graphics_host.h"
#include "host/graphics/kitty_screen.h"
#include "host/graphics/pixel_layout.h"
#include "host/graphics/terminal_replies.h"
#include "pixels/frame.h"

namespace {

// ---- The answers, fed whole and one byte at a time.

GraphicsAnswers answers_to(const std::string& bytes, std::string* others = nullptr)
{
    TerminalReplies whole;
    for (char byte : bytes) whole.feed(static_cast<uint8_t>(byte));
    if (others != nullptr) *others = whole.other_bytes();
    return whole.answers();
}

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
    GraphicsAnswers answers = answers_to("ab\x1b[6;16;8t\x1bx\x1b[?62;4c", &others);
    EXPECT_TRUE(answers.complete);
    EXPECT_EQ(others, "ab\x1bx");
}

TEST(TerminalReplies, TheQuestionsEndWithTheDeviceAttributes)
{
    std::string questions = graphics_questions();
    EXPECT_EQ(questions.rfind("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\", 0), 0u);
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
        PixelChoice choice = choose_pixel_protocol(c.request, c.answers, c.tmux, c.cell);
        EXPECT_EQ(choice.protocol, c.expected);
        EXPECT_EQ(!choice.notice.empty(), c.notice) << choice.notice;
    }
}

TEST(PixelChoice, CellSizeFromTheAnswerElseTheWindowsDots)
{
    GraphicsAnswers answered;
    answered.cell_width = 9;
    answered.cell_height = 18;
    GraphicsAnswers silent;
    EXPECT_EQ(terminal_cell_size(answered, 1000, 1000, 80, 24).width, 9);
    CellSize measured = terminal_cell_size(silent, 804, 434, 80, 24);
    EXPECT_EQ(measured.width, 10);
    EXPECT_EQ(measured.height, 18);
    EXPECT_EQ(terminal_cell_size(silent, 0, 0, 80, 24).width, 0);
}

// ---- The layout.

TEST(PixelLayout, LargestWholeScaleCentred)
{
    PixelRoom room;
    room.columns = 160;
    room.rows = 50;
    room.cell = {10, 20};  // 1600 x 1000 dots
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
    room.whole_cells = true;
    room.band_lines = 6;
    PixelLayout layout = lay_out_frame(room, 720, 400);
    EXPECT_EQ(layout.scale, 1);
    EXPECT_EQ(layout.x_offset, 0);
    EXPECT_EQ(layout.y_offset, 0);
    EXPECT_LE((layout.row - 1) * 17 + 402, 24 * 17);

    room.rows = 24;  // 23 rows are 391 dots: the frame is cut to whole bands
    layout = lay_out_frame(room, 720, 400);
    EXPECT_EQ(layout.shown_height, 390);
    EXPECT_EQ(layout.row, 1);

    room.rows = 60;
    room.columns = 200;
    room.width_limit = 1000;  // the terminal's largest image
    EXPECT_EQ(lay_out_frame(room, 720, 400).scale, 1);
}

// ---- kitty, frame by frame.

vga_font striped_font()
{
    vga_font font;
    for (int glyph = 0; glyph < FONT_GLYPHS; ++glyph)
        for (int line = 0; line < FONT_MAX_HEIGHT; ++line)
            font.rows[glyph][line] = static_cast<uint8_t>(glyph ^ line);
    return font;
}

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
    std::string first = screen.show(page_frame(0, 0), true, font);
    EXPECT_NE(first.find("a=t,f=100"), std::string::npos);
    EXPECT_EQ(screen.show(page_frame(0, 0), true, font), "") << "nothing changed";
    for (int step = 1; step < 40; ++step) {
        std::string out = screen.show(page_frame(step / 16, step % 16), true, font);
        EXPECT_LT(out.size(), 100u) << "step " << step;
        // 32 lines a cell at scale 2, 2 lines a scan line.
        std::string y = ",y=" + std::to_string((step / 16 * 16 + step % 16) * 2) + ",";
        EXPECT_NE(out.find(y), std::string::npos) << out;
        EXPECT_EQ(out.rfind("\x1b[2;3H\x1b_Ga=p,", 0), 0u);
    }
}

TEST_F(KittyFrames, AChangeInPlaceIsAFrameAndTheNextScrollSendsTheStripAgain)
{
    screen.show(page_frame(0, 0), true, font);
    PixelFrame changed = page_frame(0, 0);
    changed.memory[2 * FRAME_ROW_BYTES] ^= 1;  // a panel's cell
    changed.picture.cells[2 * FRAME_ROW_BYTES] ^= 1;
    std::string out = screen.show(changed, true, font);
    EXPECT_NE(out.find("i=1,"), std::string::npos) << "the frame image";
    EXPECT_EQ(screen.placed_image(), KittyScreen::FRAME_IMAGE_ID);
    PixelFrame scrolled = page_frame(1, 0);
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
    uint32_t first_strip = screen.placed_image();
    out = screen.show(page_frame(99, 0), true, font);
    EXPECT_NE(screen.placed_image(), first_strip);
    EXPECT_NE(out.find(",y=0,"), std::string::npos) << "the next strip's top";
    // Near the end of memory the screen wraps: a frame of its own.
    screen.show(page_frame(400, 0), true, font);
    EXPECT_EQ(screen.placed_image(), KittyScreen::FRAME_IMAGE_ID);
}

}  // namespace
