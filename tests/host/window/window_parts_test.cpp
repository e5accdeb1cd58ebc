// The window host's pure parts, without a display: keys, scaling, the
// card's clock, and the picture taken from the CRT.
#include <gtest/gtest.h>

#include <vector>

#include "console/vga.h"
#include "host/window/crt_picture.h"
#include "host/window/key_map.h"
#include "host/window/pacing.h"
#include "host/window/scaling.h"
#include "pixels/frame.h"

namespace {

// ---- Keys.

struct key_case {
    // Each case's name is passed to SCOPED_TRACE, so a failed expectation reports which key
    // combination broke.
    const char* name;
    SDL_Keycode key;
    // Modifier bits are SDL's, combined with | where a case holds more than one, as in
    // Ctrl+Shift+Up.
    uint16_t modifiers;
    key_action action;
    // Empty whenever the action is none or toggle_full_screen: those presses must append no codes
    // at all.
    std::vector<int> codes;
};

// Each press goes through map_key_press, which returns an action and fills a code list. Special
// keys give a 0 followed by a second code. Esc, Enter, Backspace, Tab and Ctrl+letter give one
// code. Plain printable keys return none, so that they reach the program through the typed-text
// path instead.
TEST(WindowKeyMap, KeyPressesGiveTheDosCodes)
{
    // The pairs worth comparing are Ctrl+Shift+Up (Ctrl wins over Shift), keypad 8 with and
    // without KMOD_NUM, and Backspace and Tab with and without a modifier. Enter is a code alone,
    // but with Alt it toggles full screen instead.
    const key_case cases[] = {
        {"Down", SDLK_DOWN, KMOD_NONE, key_action::dos_codes, {0, 80}},
        {"Up", SDLK_UP, KMOD_NONE, key_action::dos_codes, {0, 72}},
        {"PgUp", SDLK_PAGEUP, KMOD_NONE, key_action::dos_codes, {0, 73}},
        {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, key_action::dos_codes, {0, 81}},
        {"Ctrl+Home", SDLK_HOME, KMOD_LCTRL, key_action::dos_codes, {0, 119}},
        {"Alt+End", SDLK_END, KMOD_LALT, key_action::dos_codes, {0, 159}},
        {"Insert", SDLK_INSERT, KMOD_NONE, key_action::dos_codes, {0, 82}},
        {"Delete", SDLK_DELETE, KMOD_NONE, key_action::dos_codes, {0, 83}},
        {"F1", SDLK_F1, KMOD_NONE, key_action::dos_codes, {0, 59}},
        {"Shift+F2", SDLK_F2, KMOD_RSHIFT, key_action::dos_codes, {0, 85}},
        {"Ctrl+F10", SDLK_F10, KMOD_RCTRL, key_action::dos_codes, {0, 103}},
        {"Alt+F12", SDLK_F12, KMOD_LALT, key_action::dos_codes, {0, 140}},
        {"Shift+F12", SDLK_F12, KMOD_LSHIFT, key_action::dos_codes, {0, 136}},
        {"Ctrl+Shift+Up: Ctrl wins",
         SDLK_UP,
         KMOD_LCTRL | KMOD_LSHIFT,
         key_action::dos_codes,
         {0, 141}},
        {"Keypad 8, Num Lock off", SDLK_KP_8, KMOD_NONE, key_action::dos_codes, {0, 72}},
        {"Keypad 8, Num Lock on: typed", SDLK_KP_8, KMOD_NUM, key_action::none, {}},
        {"Esc", SDLK_ESCAPE, KMOD_NONE, key_action::dos_codes, {27}},
        {"Enter", SDLK_RETURN, KMOD_NONE, key_action::dos_codes, {13}},
        {"Keypad Enter", SDLK_KP_ENTER, KMOD_NUM, key_action::dos_codes, {13}},
        {"Backspace", SDLK_BACKSPACE, KMOD_NONE, key_action::dos_codes, {8}},
        {"Alt+Backspace", SDLK_BACKSPACE, KMOD_LALT, key_action::dos_codes, {0, 14}},
        {"Tab", SDLK_TAB, KMOD_NONE, key_action::dos_codes, {9}},
        {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, key_action::dos_codes, {0, 15}},
        {"Ctrl+A", SDLK_a, KMOD_LCTRL, key_action::dos_codes, {1}},
        {"Ctrl+C", SDLK_c, KMOD_RCTRL, key_action::dos_codes, {3}},
        {"Ctrl+Z with Shift", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, key_action::dos_codes, {26}},
        {"Alt+X", SDLK_x, KMOD_LALT, key_action::dos_codes, {0, 45}},
        {"Alt+Q", SDLK_q, KMOD_RALT, key_action::dos_codes, {0, 16}},
        {"Alt+1", SDLK_1, KMOD_LALT, key_action::dos_codes, {0, 120}},
        {"a: typed", SDLK_a, KMOD_NONE, key_action::none, {}},
        {"Shift+a: typed", SDLK_a, KMOD_LSHIFT, key_action::none, {}},
        {"plus: typed", SDLK_PLUS, KMOD_NONE, key_action::none, {}},
        {"keypad plus: typed", SDLK_KP_PLUS, KMOD_NUM, key_action::none, {}},
        {"Alt+Enter", SDLK_RETURN, KMOD_LALT, key_action::toggle_full_screen, {}},
        {"F11", SDLK_F11, KMOD_NONE, key_action::toggle_full_screen, {}},
        {"Shift key alone", SDLK_LSHIFT, KMOD_LSHIFT, key_action::none, {}},
    };
    for (const key_case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A fresh vector for each case, so codes left from an earlier case cannot reach this
        // comparison.
        std::vector<int> codes;
        EXPECT_EQ(map_key_press(entry.key, entry.modifiers, codes), entry.action);
        EXPECT_EQ(codes, entry.codes);
    }
}

// map_typed_text decodes UTF-8 into code page 437 bytes. A character with no place in the code
// page is dropped rather than replaced. Control bytes are dropped because they arrive as keys. A
// broken or cut-short sequence yields nothing, and decoding resumes at the next byte, as the cases
// ending in 'x' and 'y' show.
TEST(WindowKeyMap, TypedTextBecomesCodePage437)
{
    const struct {
        const char* text;
        std::vector<int> codes;
    } cases[] = {
        {"Ab 9", {'A', 'b', ' ', '9'}},
        {"\xC3\xA9t\xC3\xA9", {0x82, 't', 0x82}},  // été
        {"\xE2\x96\x91\xC2\xA3", {0xB0, 0x9C}},    // a light shade, a pound sign
        {"\xE2\x82\xAC!", {'!'}},                  // no euro sign in the code page
        {"\xE6\x97\xA5", {}},                      // nor any CJK character
        {"\x01\x1B\x7F", {}},                      // control codes are keys, not text
        {"\xC3", {}},                              // a character cut short
        {"\xC3x", {'x'}},
        {"\xFF\x80y", {'y'}},  // bytes that start nothing
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        std::vector<int> codes;
        map_typed_text(entry.text, codes);
        EXPECT_EQ(codes, entry.codes);
    }
}

// ---- Scaling.

TEST(WindowScaling, WholeNumberScaleCentredOnBlack)
{
    // The expected viewport for a 720×400 picture in the given window: its top-left corner, its
    // drawn size and its whole-number scale.
    const struct {
        int window_width, window_height;
        int x, y, width, height, scale;
    } cases[] = {
        {720, 400, 0, 0, 720, 400, 1},        {1440, 800, 0, 0, 1440, 800, 2},
        {1920, 1080, 240, 140, 1440, 800, 2}, {1000, 900, 140, 250, 720, 400, 1},
        {1439, 1200, 359, 400, 720, 400, 1},  {700, 300, -10, -50, 720, 400, 1},
        {3840, 2160, 120, 80, 3600, 2000, 5},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.window_width) + "x" +
                     std::to_string(entry.window_height));
        // The largest whole scale that fits is chosen, then centred. For 1920×1080, scale 2 gives
        // 1440×800, with x=(1920−1440)/2=240 and y=(1080−800)/2=140. For 1439 wide, scale 2 needs
        // 1440, so scale 1 is used and x=(1439−720)/2 truncates to 359. A 700×300 window keeps
        // scale 1 with negative offsets −10 and −50, cropping evenly. For 3840×2160, scale 5 gives
        // 3600×2000 at 120,80.
        viewport place = fit_picture(entry.window_width, entry.window_height, 720, 400);
        EXPECT_EQ(place.x, entry.x);
        EXPECT_EQ(place.y, entry.y);
        EXPECT_EQ(place.width, entry.width);
        EXPECT_EQ(place.height, entry.height);
        EXPECT_EQ(place.scale, entry.scale);
    }
}

TEST(WindowScaling, NewWindowLeavesRoomOnTheDesktop)
{
    // opening_scale is never below 1, even for a 640×480 desktop. It never fills the desktop:
    // 1440×900 gets 1, and 3840×2160 gets 4 where fit_picture would choose 5.
    EXPECT_EQ(opening_scale(1024, 768, 720, 400), 1);
    EXPECT_EQ(opening_scale(1600, 900, 720, 400), 2);
    EXPECT_EQ(opening_scale(1440, 900, 720, 400), 1);  // 1440 wide would fill it to the edges
    EXPECT_EQ(opening_scale(3840, 2160, 720, 400), 4);
    EXPECT_EQ(opening_scale(640, 480, 720, 400), 1);
}

// ---- The card's clock.

TEST(WindowPacing, FramesAreSeventiethsOfASecond)
{
    // frame_start rounds a time down to a multiple of FRAME_MICROSECONDS, so every time inside a
    // frame maps to that frame's start.
    EXPECT_EQ(frame_start(0), 0u);
    EXPECT_EQ(frame_start(FRAME_MICROSECONDS - 1), 0u);
    EXPECT_EQ(frame_start(FRAME_MICROSECONDS), FRAME_MICROSECONDS);
    // Exactly at a frame's start, the next one is a whole frame later.
    EXPECT_EQ(next_frame_start(FRAME_MICROSECONDS), 2 * FRAME_MICROSECONDS);
    // One microsecond past a start still gives the following start, so next_frame_start is always
    // strictly later than its argument.
    EXPECT_EQ(next_frame_start(FRAME_MICROSECONDS + 1), 2 * FRAME_MICROSECONDS);
}

TEST(WindowPacing, BlinkPhasesOfSixteenFrames)
{
    // The blink is on for the first CHARACTER_BLINK_FRAMES frames and off for the same number
    // after that, a 32-frame cycle here. next_blink_change returns the next multiple of the phase
    // length. For example, with an 8-frame phase, frame 5 changes at frame 8.
    const uint64_t frame = FRAME_MICROSECONDS;
    EXPECT_TRUE(blink_phase_on(0, CHARACTER_BLINK_FRAMES));
    EXPECT_TRUE(blink_phase_on(16 * frame - 1, CHARACTER_BLINK_FRAMES));
    EXPECT_FALSE(blink_phase_on(16 * frame, CHARACTER_BLINK_FRAMES));
    EXPECT_TRUE(blink_phase_on(32 * frame, CHARACTER_BLINK_FRAMES));
    EXPECT_EQ(next_blink_change(0, CHARACTER_BLINK_FRAMES), 16 * frame);
    EXPECT_EQ(next_blink_change(16 * frame, CHARACTER_BLINK_FRAMES), 32 * frame);
    EXPECT_EQ(next_blink_change(5 * frame, 8), 8 * frame);
}

TEST(WindowPacing, WaitsRoundUpAndNeverSpin)
{
    // Times are in microseconds and the wait is in milliseconds. A deadline at or before now gives
    // 0, and NEVER gives −1.
    EXPECT_EQ(wait_milliseconds(0, NEVER), -1);  // asleep until an event
    EXPECT_EQ(wait_milliseconds(1000, 1000), 0);
    EXPECT_EQ(wait_milliseconds(2000, 1000), 0);
    // The wait rounds up: 1 µs becomes 1 ms and 14285 µs becomes 15 ms, so no wait of 0 is
    // returned while time remains. From 285 to 14285 is 14000 µs, which is exactly 14 ms.
    EXPECT_EQ(wait_milliseconds(0, 1), 1);
    EXPECT_EQ(wait_milliseconds(0, 14285), 15);
    EXPECT_EQ(wait_milliseconds(285, 14285), 14);
}

// ---- The picture the CRT shows.

class CrtPicture : public ::testing::Test {
protected:
    // Every cell's character is its row number (cell/80), so a captured cell shows which 80-cell
    // row of memory it came from.
    void SetUp() override
    {
        // Each cell names its row in its character and has attribute 07h.
        for (size_t cell = 0; cell < memory.size() / 2; ++cell) {
            memory[cell * 2] = static_cast<uint8_t>(cell / 80);
            memory[cell * 2 + 1] = 0x07;
        }
        // display points into this fixture's memory, so memory must outlive every capture. A
        // cursor_shape of 0 keeps the cursor hidden unless a test sets a shape.
        display.text_memory = memory.data();
        display.text_memory_bytes = memory.size();
        display.cursor_shape = 0;
    }
    // Assumes an 80-cell picture row, which holds for the fixture's defaults but not for a panned
    // capture of 81 columns.
    uint8_t character(const crt_picture& picture, int row, int column) const
    {
        return picture.cells[(row * 80 + column) * 2];
    }
    void set_attribute(int row, int column, uint8_t attribute)
    {
        memory[(row * 80 + column) * 2 + 1] = attribute;
    }

    std::vector<uint8_t> memory = std::vector<uint8_t>(TEXT_MEMORY_BYTES);
    Display display;
};

TEST_F(CrtPicture, TakesTheRowsFromTheDisplayStartAndOneMore)
{
    // display_start counts cells, so 3*80 makes memory row 3 the top row. A capture holds 26 rows,
    // one more than shown, because a scan offset shifts part of the next row into view. Picture
    // row 25 is therefore memory row 28.
    display.display_start = 3 * 80;
    display.preset_row_scan = 5;
    crt_picture picture = capture_picture(display);
    EXPECT_EQ(picture.rows, 25);
    EXPECT_EQ(picture.scan_offset, 5);
    EXPECT_EQ(picture.cells.size(), 26u * 80 * 2);
    EXPECT_EQ(character(picture, 0, 0), 3);
    EXPECT_EQ(character(picture, 25, 79), 28);
}

TEST_F(CrtPicture, APresetRowScanPastAShortCellMovesWholeRowsAndTheRest)
{
    // With 8-line cells, a preset row scan of 11 is 1×8+3. The capture starts one whole row down
    // (character 1) and keeps 3 as scan_offset. The height stays 50×8=400.
    display.rows = 50;
    display.cell_height = 8;
    display.preset_row_scan = 11;
    crt_picture picture = capture_picture(display);
    EXPECT_EQ(picture.scan_offset, 3);
    EXPECT_EQ(character(picture, 0, 0), 1);
    EXPECT_EQ(picture.height(), 400);
}

TEST_F(CrtPicture, BlinkingCountsOnlyWhereTheScreenShowsIt)
{
    // Attribute 87h sets bit 7. With no scan offset the extra row is off screen, so it does not
    // count. A preset row scan of 1 brings its top line into view.
    set_attribute(25, 10, 0x87);  // the row just below the screen
    EXPECT_FALSE(shows_blinking_cells(capture_picture(display)));
    display.preset_row_scan = 1;  // now its top line shows
    EXPECT_TRUE(shows_blinking_cells(capture_picture(display)));
    set_attribute(25, 10, 0x07);
    set_attribute(0, 0, 0x87);
    crt_picture picture = capture_picture(display);
    EXPECT_TRUE(shows_blinking_cells(picture));
    picture.blink_enabled = false;  // bright backgrounds instead
    EXPECT_FALSE(shows_blinking_cells(picture));
}

TEST_F(CrtPicture, TheCursorIsTwoScanLinesInItsCellsForeground)
{
    display.cursor_shape = 2;
    display.cursor_column = 4;
    display.cursor_row = 2;
    set_attribute(1, 3, 0x1E);
    crt_picture picture = capture_picture(display);
    ASSERT_TRUE(picture.cursor_shown);
    vga_font font;
    std::vector<uint8_t> plain(720 * 400), with_cursor(720 * 400), blinked_off(720 * 400);
    frame_request request;
    request.cells = picture.cells.data();
    paint_frame(request, font, plain.data());
    paint_crt_picture(picture, font, true, true, with_cursor.data());
    paint_crt_picture(picture, font, true, false, blinked_off.data());
    EXPECT_EQ(blinked_off, plain);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 720; ++x) {
            bool in_cursor = y >= 16 + 13 && y <= 16 + 14 && x >= 27 && x < 36;
            ASSERT_EQ(with_cursor[y * 720 + x], in_cursor ? 0x0E : plain[y * 720 + x])
                << x << "," << y;
        }
    // Above the display start, or hidden, there is none.
    display.display_start = 2 * 80;
    EXPECT_FALSE(capture_picture(display).cursor_shown);
    display.display_start = 0;
    display.cursor_shape = 0;
    EXPECT_FALSE(capture_picture(display).cursor_shown);
}

// A font whose glyph c has its top scan line c and the rest blank, in
// the card's layout of 32 bytes a glyph.
std::vector<uint8_t> numbered_glyphs()
{
    // Only byte 0 of each DISPLAY_GLYPH_BYTES-long glyph is set, so a painted top line shows the
    // character's own bits and every other line is blank.
    std::vector<uint8_t> glyphs(256 * DISPLAY_GLYPH_BYTES, 0);
    for (int c = 0; c < 256; ++c) glyphs[c * DISPLAY_GLYPH_BYTES] = static_cast<uint8_t>(c);
    return glyphs;
}

TEST_F(CrtPicture, TheProgramsFontColoursAndDotsAreDrawn)
{
    std::vector<uint8_t> glyphs = numbered_glyphs();
    display.font[0] = display.font[1] = glyphs.data();
    display.colours[7] = {0x12, 0x34, 0x56};
    display.dots = 8;
    // With 8 dots a cell, the picture is 80×8=640 wide. The top line of F0h is 11110000, giving
    // four dots in colour 7 (attribute 07h) and four in background 0.
    memory[0] = 0xF0;  // row 0, column 0: the left four dots of its top line
    memory[2] = 0xC4;  // column 1, a line-drawing character
    crt_picture picture = capture_picture(display);
    EXPECT_EQ(picture.width(), 640);
    EXPECT_EQ(picture.colours[7], (DisplayColour{0x12, 0x34, 0x56}));
    vga_font rom;  // blank: any dot drawn comes from the program's font
    std::vector<uint8_t> dots(640 * 400);
    paint_crt_picture(picture, rom, true, false, dots.data());
    std::vector<uint8_t> top(dots.begin(), dots.begin() + 16);
    EXPECT_EQ(top, (std::vector<uint8_t>{7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 0, 0, 0, 7, 0, 0}))
        << "F0h, then C4h's top line 11000100b";
    EXPECT_EQ(dots[640], 0) << "the second scan line of every glyph is blank";
}

TEST_F(CrtPicture, LineGraphicsDecideTheNinthDot)
{
    // Every glyph byte is FFh, so the first eight dots of every line are on. Only the ninth dot,
    // x=8, can differ between the two settings.
    std::vector<uint8_t> glyphs(256 * DISPLAY_GLYPH_BYTES, 0xFF);
    display.font[0] = display.font[1] = glyphs.data();
    memory[0] = 0xC4;
    memory[1] = 0x07;
    for (bool line_graphics : {true, false}) {
        display.line_graphics = line_graphics;
        crt_picture picture = capture_picture(display);
        std::vector<uint8_t> dots(720 * 400);
        paint_crt_picture(picture, vga_font{}, true, false, dots.data());
        EXPECT_EQ(dots[8], line_graphics ? 7 : 0) << line_graphics;
    }
}

TEST_F(CrtPicture, TwoCharacterSetsAreChosenByAttributeBit3)
{
    // Attribute 0Fh has bit 3 set, which picks the full font[1] and paints its dot 0 in colour 15.
    // Attribute 07h has bit 3 clear, which picks the blank font[0], so column 1's first dot (x=9)
    // is background 0.
    std::vector<uint8_t> blank(256 * DISPLAY_GLYPH_BYTES, 0), full(256 * DISPLAY_GLYPH_BYTES, 0xFF);
    display.font[0] = blank.data();
    display.font[1] = full.data();
    memory[0] = 'A';
    memory[1] = 0x0F;  // bit 3 set: the second set
    memory[2] = 'A';
    memory[3] = 0x07;
    crt_picture picture = capture_picture(display);
    std::vector<uint8_t> dots(720 * 400);
    paint_crt_picture(picture, vga_font{}, true, false, dots.data());
    EXPECT_EQ(dots[0], 15);
    EXPECT_EQ(dots[9], 0);
}

TEST_F(CrtPicture, PanningMovesThePictureLeftByDotsAndBringsInTheNextColumn)
{
    std::vector<uint8_t> glyphs = numbered_glyphs();
    display.font[0] = display.font[1] = glyphs.data();
    // A row stride of 160 cells means picture row 1 starts at memory cell 160, whose character
    // SetUp made 2. Giving each column the colour column%15+1 makes every shifted dot traceable to
    // its column.
    display.row_cells = 160;
    for (int column = 0; column < 81; ++column) {
        memory[column * 2] = 0xAA;  // dots on, off, on, off...
        memory[column * 2 + 1] = static_cast<uint8_t>(column % 15 + 1);
    }
    std::vector<uint8_t> still(720 * 400), panned(720 * 400);
    paint_crt_picture(capture_picture(display), vga_font{}, true, false, still.data());
    display.pel_panning = 3;
    crt_picture picture = capture_picture(display);
    EXPECT_EQ(picture.columns, 81);
    paint_crt_picture(picture, vga_font{}, true, false, panned.data());
    for (int x = 0; x < 717; ++x) ASSERT_EQ(panned[x], still[x + 3]) << x;
    // With a pan of 3, x=717 is the first dot of column 80. AAh's top bit is set, so that dot
    // shows column 80's colour, 80%15+1=6.
    EXPECT_EQ(panned[717], 80 % 15 + 1) << "the 81st column's first dot";
    EXPECT_EQ(picture.cells[81 * 2], 2) << "rows lie 160 cells apart: cell 160 is row 1's";
}

}  // namespace
