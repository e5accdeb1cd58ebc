/*
 * Checks the text renderer that mirrors the emulated VGA text screen onto a real terminal. The
 * Adapter holds text memory and a Display. capture_screen() reads them into a Screen,
 * compose_frame() fits that to the terminal's size and blink phase as a Frame of cells, and
 * render_frame() writes the bytes that turn one Frame into the next, or draw one in full when
 * given null. A TerminalModel applies those bytes and records any sequence it does not expect, so
 * tests compare its cells against the Frame. Further tests cover colour depth and pens, the rows
 * left on screen at exit, and how names and text are made printable.
 */
#include "host/terminal/render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/vga.h"
#include "formats/ansi.h"
#include "formats/cp437_text.h"
#include "host/terminal/colour.h"
#include "host/terminal/frame.h"
#include "terminal_model.h"

namespace {

// More rows than the screen shows, so scrolls as deep as row 41 plus a screen still land on
// distinct rows.
constexpr int PAGE_ROWS_USED = 200;

// Text memory with a Display over it, as the console hands one to the host.
struct Adapter {
    // Zeroed memory is character 0 on attribute 0 everywhere, a blank black screen.
    std::vector<uint8_t> memory = std::vector<uint8_t>(TEXT_MEMORY_BYTES, 0);
    Display display;

    // The Display points into this Adapter's own vector, so the Adapter must stay where it is
    // while the Display is in use.
    Adapter()
    {
        display.text_memory = memory.data();
        display.text_memory_bytes = memory.size();
        // A zero shape hides the cursor, so frames carry no cursor bytes unless a test asks for
        // them.
        display.cursor_shape = 0;
    }
    // Two bytes a cell, character then attribute, with SCREEN_COLUMNS cells a row from offset
    // zero; this ignores display_start.
    void set(int row, int column, uint8_t character, uint8_t attribute)
    {
        memory[(row * SCREEN_COLUMNS + column) * 2] = character;
        memory[(row * SCREEN_COLUMNS + column) * 2 + 1] = attribute;
    }
    // Every row different, every colour used, glyphs from all over the code page.
    void fill_picture()
    {
        // A fixed seed gives the same picture on every run.
        uint32_t seed = 12345;
        for (int row = 0; row < PAGE_ROWS_USED; ++row)
            for (int column = 0; column < SCREEN_COLUMNS; ++column) {
                // A linear congruential step; uint32_t arithmetic wraps, which is the modulus.
                seed = seed * 1103515245 + 12345;
                // Masking to 7Fh keeps bit 7 clear, so no cell of this picture blinks.
                uint8_t attribute = static_cast<uint8_t>((seed >> 16) & 0x7F);
                set(row, column, static_cast<uint8_t>(row * 7 + column * 13 + (seed >> 24)),
                    attribute);
            }
    }
    // Reads the Display as it is now, so a test changes display fields first and captures
    // afterwards.
    Screen screen() const { return capture_screen(display); }
    // The defaults match a 25 by 80 terminal in the blink on phase.
    Frame frame(int rows = 25, int columns = 80, bool blink_on = true) const
    {
        return compose_frame(screen(), blink_on, rows, columns);
    }
};

// The pen as the model records it. For example, "\x1b[93;44m" becomes "93;44", with two bytes
// dropped in front and the final m behind.
std::string pen_of(const TerminalCell& cell, ColourDepth depth)
{
    std::string sgr;
    append_colours(sgr, cell.foreground, cell.background, depth);
    return sgr.substr(2, sgr.size() - 3);  // without ESC [ and m
}

// The model must show the frame, cell for cell, and must not have seen
// anything but the renderer's own sequences.
void expect_shows(const TerminalModel& model, const Frame& frame, ColourDepth depth,
                  TextEncoding text = TextEncoding::utf8)
{
    // Any sequence the renderer did not make fails here before the cell check, and the first one
    // is printed.
    ASSERT_TRUE(model.errors().empty()) << model.errors().front();
    for (int row = 0; row < frame.rows; ++row)
        for (int column = 0; column < frame.columns; ++column) {
            const TerminalCell& cell = frame.at(row, column);
            char32_t glyph = text == TextEncoding::ascii
                                 ? static_cast<char32_t>(cp437_ascii_glyph(cell.character))
                                 : cp437_glyph(cell.character);
            // Glyph and pen must both match, so a cell redrawn in the wrong colour fails as surely
            // as a wrong character.
            ASSERT_EQ(model.at(row, column), (ModelCell{glyph, pen_of(cell, depth)}))
                << "row " << row << " column " << column;
        }
}

// Searching resumes one byte past each match, so overlapping occurrences count too.
int count(const std::string& text, const std::string& part)
{
    int found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// Counts CSI sequences whose parameters are only digits and semicolons and whose final byte is H.
// The bare "\x1b[H" counts too, which is why the scroll tests skip their scroll prefix before
// counting.
int cursor_moves(const std::string& bytes)
{
    int moves = 0;
    for (size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        // Parameters start two bytes after ESC; this is the first byte that is not a parameter.
        size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end != std::string::npos && bytes[end] == 'H') ++moves;
    }
    return moves;
}

// Draws a full frame, then replays a series of scrolls through render_frame as diffs, checking the
// model after each one at every colour depth.
TEST(Render, ReplayedFramesShowWhatTheCrtShows)
{
    for (ColourDepth depth :
         {ColourDepth::ansi16, ColourDepth::palette256, ColourDepth::truecolor}) {
        Adapter adapter;
        adapter.fill_picture();
        TerminalModel model(25, 80);
        Frame shown = adapter.frame();
        model.apply(render_frame(nullptr, shown, depth, TextEncoding::utf8));
        expect_shows(model, shown, depth);
        // Scrolls by one and several rows both ways, a page jump, a cell
        // change, a smooth step past half a cell.
        struct Step {
            int start_row;
            int scan;
        };
        for (Step step : {Step{1, 0}, Step{4, 0}, Step{2, 0}, Step{40, 0}, Step{40, 9}, Step{41, 0},
                          Step{0, 0}}) {
            // display_start counts cells, so a row is SCREEN_COLUMNS of them.
            adapter.display.display_start = static_cast<uint16_t>(step.start_row * SCREEN_COLUMNS);
            adapter.display.preset_row_scan = static_cast<uint8_t>(step.scan);
            // Only the first step changes this cell, and later steps rewrite the same value. Row
            // 45 is on screen after the jumps to rows 40 and 41.
            adapter.set(45, 3, 'Z', 0x1E);
            Frame next = adapter.frame();
            model.apply(render_frame(&shown, next, depth, TextEncoding::utf8));
            expect_shows(model, next, depth);
            // The next diff must start from exactly what the model was last given.
            shown = next;
        }
    }
}

// Where the locale is not UTF-8, a terminal may take bytes 80h-9Fh as
// controls: every glyph goes out as its ASCII stand-in, and the bytes never
// leave 00h-7Fh, whatever the picture holds.
TEST(Render, InAsciiEveryGlyphIsAStandInAndNoByteIsAbove7F)
{
    Adapter adapter;
    for (int byte = 0; byte < 256; ++byte)
        adapter.set(byte / SCREEN_COLUMNS, byte % SCREEN_COLUMNS, static_cast<uint8_t>(byte), 0x1E);
    Frame frame = adapter.frame();
    std::string bytes = render_frame(nullptr, frame, ColourDepth::ansi16, TextEncoding::ascii);
    // Every byte of the output, sequences included, stays below 80h.
    for (char byte : bytes) ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
    TerminalModel model(25, 80);
    model.apply(bytes);
    expect_shows(model, frame, ColourDepth::ansi16, TextEncoding::ascii);
    std::string lasting =
        render_lasting_rows(adapter.screen(), ColourDepth::ansi16, TextEncoding::ascii, 80);
    EXPECT_NE(lasting.find("CueaaaaceeeiiiAA"), std::string::npos);
    for (char byte : lasting) ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
}

// Even with a blinking cell and a visible cursor, two equal frames give no bytes at all.
TEST(Render, UnchangedFrameWritesNothing)
{
    Adapter adapter;
    adapter.fill_picture();
    // Attribute 8Fh has bit 7 set.
    adapter.set(0, 0, 'B', 0x8F);  // blinking
    adapter.display.cursor_shape = 2;
    Frame frame = adapter.frame();
    Frame same = adapter.frame();
    // Both frames are composed in the same blink phase, so they are equal.
    EXPECT_EQ(render_frame(&frame, same, ColourDepth::truecolor, TextEncoding::utf8), "");
}

// Pins the exact bytes for a single changed cell.
TEST(Render, OneChangedCellIsOneMoveOneColourOneGlyph)
{
    Adapter adapter;
    Frame before = adapter.frame();
    adapter.set(3, 10, 0xDB, 0x1E);  // yellow full block on blue
    Frame after = adapter.frame();
    // Row 3, column 10 counted from zero becomes 4;11 counted from one. Attribute 1Eh splits into
    // foreground Eh, given as 93, and background 1, given as 44.
    EXPECT_EQ(render_frame(&before, after, ColourDepth::ansi16, TextEncoding::utf8),
              "\x1b[4;11H\x1b[93;44m\xe2\x96\x88");
}

TEST(Render, NeighbouringChangesNeedNoMoveBetweenThem)
{
    Adapter adapter;
    Frame before = adapter.frame();
    for (int column = 5; column < 15; ++column) adapter.set(7, column, 'x', 0x07);
    Frame after = adapter.frame();
    std::string bytes = render_frame(&before, after, ColourDepth::ansi16, TextEncoding::utf8);
    // Ten adjacent cells in one row need a single move, since writing each glyph advances the
    // cursor.
    EXPECT_EQ(cursor_moves(bytes), 1);
    // Neither 'x' nor the move contains an m, so this counts the colour sequences.
    EXPECT_EQ(count(bytes, "m"), 1) << "one colour for the run";
}

// A one-row scroll must be done by the terminal, not by a redraw.
TEST(Render, ScrollByWholeRowsUsesTheTerminalsScrolling)
{
    Adapter adapter;
    adapter.fill_picture();
    Frame top = adapter.frame();
    std::string full = render_frame(nullptr, top, ColourDepth::truecolor, TextEncoding::utf8);

    adapter.display.display_start = SCREEN_COLUMNS;
    Frame down_one = adapter.frame();
    std::string bytes = render_frame(&top, down_one, ColourDepth::truecolor, TextEncoding::utf8);
    // Sets the scroll region to the screen's 25 rows, homes the cursor, deletes one line so the
    // rows move up, and resets the region.
    const std::string scroll_up = "\x1b[1;25r\x1b[H\x1b[1M\x1b[r";
    ASSERT_EQ(bytes.rfind(scroll_up, 0), 0u) << "scroll first";
    EXPECT_EQ(cursor_moves(bytes.substr(scroll_up.size())), 1)
        << "only the new bottom row is drawn";
    // The scrolled update must be under a tenth of a full redraw.
    EXPECT_LT(bytes.size() * 10, full.size());

    adapter.display.display_start = 0;
    Frame back = adapter.frame();
    std::string up = render_frame(&down_one, back, ColourDepth::truecolor, TextEncoding::utf8);
    // Scrolling back inserts a line at the top instead of deleting one.
    const std::string scroll_down = "\x1b[1;25r\x1b[H\x1b[1L\x1b[r";
    ASSERT_EQ(up.rfind(scroll_down, 0), 0u);
    EXPECT_EQ(cursor_moves(up.substr(scroll_down.size())), 1);
}

// A jump of 30 rows on a 25-row screen shares no rows with the last frame, so no scroll region is
// set.
TEST(Render, JumpFurtherThanAScreenRedrawsWithoutScrolling)
{
    Adapter adapter;
    adapter.fill_picture();
    Frame top = adapter.frame();
    adapter.display.display_start = 30 * SCREEN_COLUMNS;
    std::string bytes =
        render_frame(&top, adapter.frame(), ColourDepth::ansi16, TextEncoding::utf8);
    EXPECT_EQ(bytes.find("\x1b[1;25r"), std::string::npos);
}

// The preset row scan rounds to the nearest whole row. With 16-dot cells, scans 7 and 8 fall on
// either side of half. With 8-dot cells, scans 3 and 4 do.
TEST(Render, PresetRowScanShowsTheNearestWholeRow)
{
    struct Case {
        int rows, cell_height, scan, top_row;
    };
    for (Case c : {Case{25, 16, 0, 0}, Case{25, 16, 7, 0}, Case{25, 16, 8, 1}, Case{25, 16, 15, 1},
                   Case{50, 8, 3, 0}, Case{50, 8, 4, 1}, Case{50, 8, 7, 1}}) {
        Adapter adapter;
        adapter.display.rows = c.rows;
        adapter.display.cell_height = c.cell_height;
        adapter.display.preset_row_scan = static_cast<uint8_t>(c.scan);
        adapter.display.display_start = 10 * SCREEN_COLUMNS;
        // The 'T' marks the row that must come out on top.
        adapter.set(10 + c.top_row, 0, 'T', 0x07);
        Screen screen = adapter.screen();
        EXPECT_EQ(screen.rows, c.rows);
        EXPECT_EQ(screen.at(0, 0).character, 'T') << c.rows << " rows, scan " << c.scan;
        // The captured start moves by the whole row it rounded to: for example, scan 8 on 16-dot
        // cells gives row 11.
        EXPECT_EQ(screen.display_start, (10 + c.top_row) * SCREEN_COLUMNS);
    }
}

// A picture wider than the screen: rows lie the CRT controller's row length
// apart, and a panning of half a letter or more shows the next column.
TEST(Render, RowLengthAndPanningShowTheCellsTheCardShows)
{
    struct Case {
        int dots, panning, first_column;
    };
    for (Case c : {Case{9, 0, 3}, Case{9, 4, 3}, Case{9, 5, 4}, Case{9, 8, 4}, Case{8, 3, 3},
                   Case{8, 4, 4}}) {
        Adapter adapter;
        // Wider than the screen's 80 columns, so rows are laid out by row_cells and not by the
        // screen width.
        const int row_cells = 202;
        adapter.display.row_cells = row_cells;
        adapter.display.dots = c.dots;
        adapter.display.pel_panning = c.panning;
        // This start is row 2, column 3 of the wide layout.
        adapter.display.display_start = static_cast<uint16_t>(2 * row_cells + 3);
        for (int cell = 0; cell < 30 * row_cells; ++cell) {
            // Each character comes from the cell's column, and each attribute from its row, so
            // both can be checked independently.
            adapter.memory[cell * 2] = static_cast<uint8_t>('!' + cell % row_cells % 90);
            adapter.memory[cell * 2 + 1] = static_cast<uint8_t>(1 + cell / row_cells % 15);
        }
        Screen screen = adapter.screen();
        for (int row : {0, 24})
            for (int column : {0, 79}) {
                SCOPED_TRACE(::testing::Message() << c.dots << " dots, panned " << c.panning
                                                  << ", cell " << column << ", " << row);
                // For example, with 9 dots and a panning of 5, the first column is 4, so column 0
                // shows '!' + 4.
                EXPECT_EQ(screen.at(row, column).character, '!' + (c.first_column + column) % 90);
                // The row is 2 plus the screen row, so screen row 24 has attribute 1 + 26 % 15,
                // which is 12.
                EXPECT_EQ(screen.at(row, column).attribute, 1 + (2 + row) % 15);
            }
    }
}

// A 50-row display on a 20 by 60 terminal: the frame is clipped to the terminal, and the scroll
// region follows it.
TEST(Render, SmallTerminalShowsWhatFitsAndNeverLeavesIt)
{
    Adapter adapter;
    adapter.fill_picture();
    // The 50 rows come from the 8-dot cell height, as in the row scan cases.
    adapter.display.rows = 50;
    adapter.display.cell_height = 8;
    TerminalModel model(20, 60);
    Frame first = adapter.frame(20, 60);
    // The frame takes the terminal's size, not the display's.
    EXPECT_EQ(first.rows, 20);
    EXPECT_EQ(first.columns, 60);
    model.apply(render_frame(nullptr, first, ColourDepth::ansi16, TextEncoding::utf8));
    adapter.display.display_start = 3 * SCREEN_COLUMNS;
    Frame scrolled = adapter.frame(20, 60);
    std::string bytes = render_frame(&first, scrolled, ColourDepth::ansi16, TextEncoding::utf8);
    EXPECT_NE(bytes.find("\x1b[1;20r"), std::string::npos) << "the scroll region is the part shown";
    model.apply(bytes);
    expect_shows(model, scrolled, ColourDepth::ansi16);
}

// A frame of another size cannot be diffed, so the output starts with a colour reset and a full
// clear before the new frame.
TEST(Render, NewTerminalSizeRedrawsInFull)
{
    Adapter adapter;
    adapter.fill_picture();
    Frame small = adapter.frame(20, 60);
    Frame large = adapter.frame(25, 80);
    std::string bytes = render_frame(&small, large, ColourDepth::ansi16, TextEncoding::utf8);
    EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[2J", 0), 0u);
    TerminalModel model(25, 80);
    model.apply(bytes);
    expect_shows(model, large, ColourDepth::ansi16);
}

TEST(Render, EveryByteOfTheCodePageBecomesAGlyphNeverAControl)
{
    Adapter adapter;
    // Rows of 80 place each byte at row byte / 80 and column byte % 80: 1Bh lands at (0, 27), 7Fh
    // at (1, 47), FFh at (3, 15).
    for (int byte = 0; byte < 256; ++byte)
        adapter.set(byte / 80, byte % 80, static_cast<uint8_t>(byte), 0x07);
    Frame frame = adapter.frame();
    std::string bytes = render_frame(nullptr, frame, ColourDepth::ansi16, TextEncoding::utf8);
    TerminalModel model(25, 80);
    model.apply(bytes);
    expect_shows(model, frame, ColourDepth::ansi16);
    EXPECT_EQ(model.at(0, 0).glyph, U' ');        // 00h shows blank
    EXPECT_EQ(model.at(0, 1).glyph, U'\u263A');   // the smiling face
    EXPECT_EQ(model.at(0, 27).glyph, U'\u2190');  // 1Bh, the arrow, not Esc
    EXPECT_EQ(model.at(1, 47).glyph, U'\u2302');  // 7Fh, the house
    EXPECT_EQ(model.at(3, 15).glyph, U' ');       // FFh shows blank
}

// A picture that tries to talk to the terminal: a window title, an OSC
// colour change, a DCS string, private modes, a bell. The interpreter turns
// what it does not know into cells; none of it may reach the terminal.
TEST(Render, PictureBytesNeverReachTheTerminalAsSequences)
{
    // Holds a title change, a palette change, a DCS query, private modes, a report request, a
    // bell, and a raw C1 CSI, all followed by ordinary coloured text.
    const std::string picture =
        "\x1b]0;owned title\x07"
        "\x1b]4;1;rgb:ff/00/00\x1b\\"
        "\x1bP1$qm\x1b\\"
        "\x1b[?1049l\x1b[?25h\x1b[6n\x1b[>c\x07\x9b"
        "31m"
        "\x1b[1;31mred\x1b[0m plain\r\n";
    Adapter adapter;
    // render_ansi interprets the picture into text memory, and the renderer only ever sees the
    // resulting cells.
    render_ansi(reinterpret_cast<const uint8_t*>(picture.data()),
                static_cast<uint16_t>(picture.size()), adapter.memory.data());
    Frame frame = adapter.frame();
    for (ColourDepth depth :
         {ColourDepth::ansi16, ColourDepth::palette256, ColourDepth::truecolor}) {
        std::string bytes = render_frame(nullptr, frame, depth, TextEncoding::utf8);
        TerminalModel model(25, 80);
        model.apply(bytes);  // records any sequence the renderer does not make
        expect_shows(model, frame, depth);
        // The BEL is forbidden too, so the renderer never emits byte 07h at all; "\xc2\x9b" is CSI
        // as a UTF-8 C1 character.
        for (const char* forbidden :
             {"\x1b]", "\x1bP", "\x07", "\x1b[?1049", "\x1b[6n", "\x1b[>c", "\xc2\x9b"})
            EXPECT_EQ(bytes.find(forbidden), std::string::npos)
                << "depth " << static_cast<int>(depth);
    }
}

TEST(Render, BlinkingCellsHideTheirCharacterInTheOffPhase)
{
    Adapter adapter;
    adapter.set(0, 0, 'B', 0x9E);  // blinking yellow on blue
    Screen screen = adapter.screen();
    // In the on phase, attribute 9Eh gives yellow 14 on blue 1.
    EXPECT_EQ(compose_frame(screen, true, 25, 80).at(0, 0), (TerminalCell{'B', 14, 1}));
    // In the off phase the foreground takes the background colour, 1 on 1, which hides the 'B'
    // while keeping the cell.
    EXPECT_EQ(compose_frame(screen, false, 25, 80).at(0, 0), (TerminalCell{'B', 1, 1}));
    EXPECT_TRUE(shows_blinking(screen, 25, 80));
    // With zero columns nothing of the screen is shown, so no blink timer is needed.
    EXPECT_FALSE(shows_blinking(screen, 25, 0)) << "not on the terminal, no timer";

    Adapter spaces;
    spaces.set(0, 0, ' ', 0x9E);  // blinks, but nothing changes on screen
    spaces.set(0, 1, 'x', 0x07);
    // A blinking space looks the same in both phases, so it asks for no timer.
    EXPECT_FALSE(shows_blinking(spaces.screen(), 25, 80));
}

TEST(Render, WithBlinkDisabledBit7IsABrightBackgroundInEveryDepth)
{
    Adapter adapter;
    // With blink off, bit 7 adds 8 to the background, so 9Eh gives background 1 + 8 = 9.
    adapter.display.blink_enabled = false;
    adapter.set(0, 0, 'B', 0x9E);  // yellow on bright blue
    // Background 8 is dark grey, so this space is visible and must stay in the lasting rows.
    adapter.set(0, 1, ' ', 0x80);  // a dark grey space: not blank
    Screen screen = adapter.screen();
    for (bool phase : {true, false})
        EXPECT_EQ(compose_frame(screen, phase, 25, 80).at(0, 0), (TerminalCell{'B', 14, 9}));
    EXPECT_FALSE(shows_blinking(screen, 25, 80)) << "no timer while nothing blinks";
    // 85;85;85 is the dark grey background of the 80h space.
    EXPECT_NE(render_lasting_rows(screen, ColourDepth::truecolor, TextEncoding::utf8, 80)
                  .find("48;2;85;85;85"),
              std::string::npos);

    // The same cell's pen at each depth: the true colours, the nearest 256-colour entries, and the
    // bright codes 93 and 104.
    struct {
        ColourDepth depth;
        const char* pen;
    } cases[] = {{ColourDepth::truecolor, "38;2;255;255;85;48;2;85;85;255"},
                 {ColourDepth::palette256, "38;5;227;48;5;63"},
                 {ColourDepth::ansi16, "93;104"}};
    for (const auto& c : cases) {
        std::string bytes =
            render_frame(nullptr, compose_frame(screen, true, 25, 80), c.depth, TextEncoding::utf8);
        EXPECT_NE(bytes.find(c.pen), std::string::npos) << static_cast<int>(c.depth);
    }
}

// The cursor appears only for a nonzero shape, and showing it is a move plus ?25h.
TEST(Render, CursorShownAtTheConsoleCursorOnlyWhenItHasAShape)
{
    Adapter adapter;
    adapter.display.cursor_column = 5;
    adapter.display.cursor_row = 3;
    Frame hidden = adapter.frame();
    adapter.display.cursor_shape = 2;
    Frame shown = adapter.frame();
    EXPECT_EQ(render_frame(&hidden, shown, ColourDepth::ansi16, TextEncoding::utf8),
              "\x1b[3;5H\x1b[?25h");
    // Hiding it needs no move, only ?25l.
    EXPECT_EQ(render_frame(&shown, hidden, ColourDepth::ansi16, TextEncoding::utf8), "\x1b[?25l");
}

// COLORTERM of truecolor or 24bit wins whatever TERM says. Otherwise a 256color TERM gives
// palette256. An empty COLORTERM counts as absent, and anything else, or nothing, gives ansi16.
TEST(Colour, DepthComesFromTheEnvironment)
{
    struct Case {
        const char* colorterm;
        const char* term;
        ColourDepth depth;
    };
    for (Case c :
         {Case{"truecolor", "xterm", ColourDepth::truecolor},
          Case{"24bit", nullptr, ColourDepth::truecolor},
          Case{nullptr, "xterm-256color", ColourDepth::palette256},
          Case{"", "tmux-256color", ColourDepth::palette256},
          Case{nullptr, "xterm", ColourDepth::ansi16}, Case{nullptr, "linux", ColourDepth::ansi16},
          Case{nullptr, nullptr, ColourDepth::ansi16}})
        EXPECT_EQ(colour_depth_from(c.colorterm, c.term), c.depth)
            << (c.colorterm ? c.colorterm : "-") << " " << (c.term ? c.term : "-");
}

// The colour numbers are VGA's 0 to 15. At 16 colours, 8 to 15 take the bright codes 90-97 and
// 100-107, as 9 gives 94 and 15 gives 107.
TEST(Colour, VgaColoursAtEachDepth)
{
    struct Case {
        uint8_t foreground, background;
        const char* ansi16;
        const char* palette256;
        const char* truecolor;
    };
    for (Case c : {
             Case{6, 1, "\x1b[33;44m", "\x1b[38;5;130;48;5;19m",
                  "\x1b[38;2;170;85;0;48;2;0;0;170m"},
             Case{9, 0, "\x1b[94;40m", "\x1b[38;5;63;48;5;16m", "\x1b[38;2;85;85;255;48;2;0;0;0m"},
             Case{15, 7, "\x1b[97;47m", "\x1b[38;5;231;48;5;248m",
                  "\x1b[38;2;255;255;255;48;2;170;170;170m"},
             Case{8, 4, "\x1b[90;41m", "\x1b[38;5;240;48;5;124m",
                  "\x1b[38;2;85;85;85;48;2;170;0;0m"},
             Case{0, 15, "\x1b[30;107m", "\x1b[38;5;16;48;5;231m",
                  "\x1b[38;2;0;0;0;48;2;255;255;255m"},
         }) {
        std::string sixteen, palette, full;
        append_colours(sixteen, c.foreground, c.background, ColourDepth::ansi16);
        append_colours(palette, c.foreground, c.background, ColourDepth::palette256);
        append_colours(full, c.foreground, c.background, ColourDepth::truecolor);
        EXPECT_EQ(sixteen, c.ansi16);
        EXPECT_EQ(palette, c.palette256);
        EXPECT_EQ(full, c.truecolor);
    }
}

// Cells and attributes stay the same, and only the Display's colours change, yet the frames
// differ, so the cell is drawn again in its new pen.
TEST(RenderColours, TheCardsDacColoursAreShownAndAChangeOfThemAloneRedraws)
{
    Adapter adapter;
    adapter.set(0, 0, 'A', 0x1E);
    Frame before = adapter.frame();
    // Each entry is red, green and blue, shown at true colour as 18;52;86.
    adapter.display.colours[0x0E] = {0x12, 0x34, 0x56};  // yellow made a dark slate
    adapter.display.colours[0x01] = {0xFE, 0x00, 0x00};  // blue made red
    Frame after = adapter.frame();
    struct Case {
        ColourDepth depth;
        const char* pen;
    } cases[] = {
        {ColourDepth::truecolor, "\x1b[38;2;18;52;86;48;2;254;0;0m"},
        {ColourDepth::palette256, "\x1b[38;5;23;48;5;196m"},
        {ColourDepth::ansi16, "\x1b[90;41m"},  // the nearest standard: dark grey, red
    };
    for (const Case& c : cases) {
        std::string redraw = render_frame(&before, after, c.depth, TextEncoding::utf8);
        EXPECT_NE(redraw.find(c.pen), std::string::npos) << testing::PrintToString(redraw);
        // A frame rendered against itself writes nothing, even with changed colours.
        EXPECT_EQ(render_frame(&after, after, c.depth, TextEncoding::utf8), "");
    }
}

// Renders the rows to leave on the terminal at exit. Each row is written in its own colours,
// trailing blanks are dropped, and the row ends with a reset and CR LF. A blank row is only that
// ending.
TEST(LastingRows, RowsDownToTheConsoleCursorStayInTheirColours)
{
    Adapter adapter;
    adapter.set(0, 0, 'H', 0x0F);
    adapter.set(0, 1, 'i', 0x08);
    adapter.set(2, 0, 0xC4, 0x07);
    // The cursor on row 5 means five rows are written, 0 to 4.
    adapter.display.cursor_row = 5;
    adapter.display.cursor_column = 1;
    std::string bytes =
        render_lasting_rows(adapter.screen(), ColourDepth::ansi16, TextEncoding::utf8, 80);
    EXPECT_EQ(bytes,
              "\x1b[97;40mH\x1b[90;40mi\x1b[0m\r\n"
              "\x1b[0m\r\n"
              "\x1b[37;40m\xe2\x94\x80\x1b[0m\r\n"
              "\x1b[0m\r\n"
              "\x1b[0m\r\n");
}

// A screen with nothing on it leaves no rows even with the cursor low. Text below the cursor
// extends the rows to the last one holding it: row 9 gives 10 lines with the cursor on row 2.
TEST(LastingRows, BlankScreenLeavesNothingAndTextBelowTheCursorStays)
{
    Adapter blank;
    blank.display.cursor_row = 20;
    EXPECT_EQ(render_lasting_rows(blank.screen(), ColourDepth::ansi16, TextEncoding::utf8, 80), "");

    Adapter message;
    message.set(9, 0, 'E', 0x07);
    message.display.cursor_row = 2;
    EXPECT_EQ(
        count(render_lasting_rows(message.screen(), ColourDepth::ansi16, TextEncoding::utf8, 80),
              "\r\n"),
        10);
}

// An 80-column row on a 40-column terminal is cut at 40 cells, not wrapped onto a second line.
TEST(LastingRows, NarrowTerminalGetsNoWrappedLines)
{
    Adapter adapter;
    for (int column = 0; column < 80; ++column) adapter.set(0, column, 'w', 0x07);
    std::string bytes =
        render_lasting_rows(adapter.screen(), ColourDepth::ansi16, TextEncoding::utf8, 40);
    EXPECT_EQ(count(bytes, "w"), 40);
}

}  // namespace

namespace {

// A text and how it is shown.
struct TextCase {
    // A text in, and the printable form expected out.
    std::string in, out;
};

TEST(PrintableText, NothingThatActsOnATerminalGetsThrough)
{
    for (const TextCase& c : std::vector<TextCase>{
             {"No file matches \"a.ans\".\n", "No file matches \"a.ans\".\n"},
             {"caf\xc3\xa9 \xe2\x96\x91\n", "caf\xc3\xa9 \xe2\x96\x91\n"},
             {"\x1b]0;title\x07", "?]0;title?"},
             {"\xc2\x9b"
              "31m",
              "??31m"},  // C1 CSI written as UTF-8
             {"\x9b"
              "2J\x7f\r",
              "?2J??"},  // raw C1, Delete, CR
             {"\xc3", "?"},
             {"\xe2\x96", "??"},  // cut short
             {"\xc0\xaf", "??"},
             {"\xed\xa0\x80", "???"},  // overlong, surrogate
             // Characters that hide or reorder text are named, not obeyed.
             {"a\xe2\x80\xaegnp.ans", "a\\u202Egnp.ans"},  // right-to-left override
             {"a\xe2\x80\x8b"
              "b\xe2\x80\xa8"
              "c",
              "a\\u200Bb\\u2028c"},                           // zero width, line sep
             {"\xef\xbb\xbfx\xc2\xa0y", "\\uFEFFx\\u00A0y"},  // byte order mark, no-break
             {"\xf3\xa0\x80\x81", "\\uE0001"},                // language tag
             {"\xe2\x80\x90-\xe3\x80\x81", "\xe2\x80\x90-\xe3\x80\x81"},  // hyphen, comma stay
         })
        EXPECT_EQ(printable_text(c.in), c.out);
}

// A name or field stays on its one line: every control, the line end too,
// is shown as C writes it; the rest as printable_text shows it.
TEST(PrintableText, AFieldKeepsToOneLine)
{
    for (const TextCase& c : std::vector<TextCase>{
             {"x\nsauce: yes\r\n", "x\\nsauce: yes\\r\\n"},
             {"\x1b]0;t\x07\t\x7f", "\\x1B]0;t\\x07\\t\\x7F"},
             {"\xc2\x9b"
              "31m\xc2\x85",
              "\\u009B31m\\u0085"},  // C1 written as UTF-8
             {"\x9b\xc3", "??"},     // not UTF-8 at all
             {"caf\xc3\xa9\xe2\x80\xae", "caf\xc3\xa9\\u202E"},
         })
        EXPECT_EQ(printable_field(c.in), c.out);
    EXPECT_EQ(printable_field("caf\xc3\xa9\n", TextEncoding::ascii), "caf\\u00E9\\n");
    EXPECT_EQ(cp437_field("\x84\n\x01\xff"), "\xc3\xa4\\n\\x01\\u00A0");
}

}  // namespace
