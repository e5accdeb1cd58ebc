/*
 * Drives the console's text printing, cursor, text memory, key input, case helpers and emulated
 * VGA registers through a HeadlessHost, then checks the screen, the cursor, the host's recorded
 * events and its virtual clock. Each ConsoleTest gets a fresh host, attached and reset in SetUp,
 * while the VgaTest tests build and attach their own. Cursor and screen positions are 1-based,
 * column first, then row. Polls and waits are measured against the host's microsecond clock, which
 * the console moves forward, so timing checks are exact.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "console/console.h"
#include "console/vga.h"
#include "host/headless/headless_host.h"
#include "support/screen.h"

namespace {

// Each test gets a fresh host that is attached before the reset, so no test sees the cursor,
// attribute or events an earlier one left.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        attach_host(&host);
        reset_console();
    }
    HeadlessHost host;
};

// The 25 characters printed start at column 3, so the cursor ends at column 28 on the same row. %c
// is given 141h and shows 'A' (41h), so only the low byte of the argument is drawn.
TEST_F(ConsoleTest, PrintsEveryFormatInTheCurrentAttribute)
{
    position_cursor(3, 2);
    set_text_attribute(0x1E);
    console_print("%s|%u|%lu|%d|%c", "ab", 65535u, 4000000000ul, -12, 0x141);
    EXPECT_EQ(screen_text(3, 2, 25), "ab|65535|4000000000|-12|A");
    EXPECT_EQ(screen_attribute(3, 2), 0x1E);
    EXPECT_EQ(cursor_column(), 3 + 25);
    EXPECT_EQ(cursor_row(), 2);
}

TEST_F(ConsoleTest, ControlBytesMoveTheCursorWithoutDrawing)
{
    struct Case {
        const char* text;
        // From column 5, a carriage return goes to column 1, and a backspace there stays at column
        // 1.
        int column, row;  // where the cursor ends, from column 5, row 5
        bool bell;
    } cases[] = {
        {"\b", 4, 5, false}, {"\n", 5, 6, false},   {"\r", 1, 5, false},
        {"\a", 5, 5, true},  {"\r\b", 1, 5, false},  // never past column 1
    };
    // Each case starts from a reset console, a cleared event list and all 4000 bytes of the 80×25
    // screen zeroed, so a control byte that drew anything would leave a nonzero character at 5,5.
    for (const Case& c : cases) {
        reset_console();
        host.clear_events();
        std::memset(text_memory(), 0, 4000);
        position_cursor(5, 5);
        console_print("%s", c.text);
        EXPECT_EQ(cursor_column(), c.column) << c.text;
        EXPECT_EQ(cursor_row(), c.row) << c.text;
        EXPECT_EQ(screen_character(5, 5), 0) << "nothing drawn for " << c.text;
        // The bell counts only if it is the last event the host recorded.
        bool rang = !host.events().empty() && host.events().back().kind == EventKind::bell;
        EXPECT_EQ(rang, c.bell) << c.text;
    }
}

// X fills column 80 of row 24, and Y wraps to column 1 of row 25, leaving the cursor at column 2.
TEST_F(ConsoleTest, WrapsAfterColumn80AndScrollsAtTheBottom)
{
    position_cursor(80, 24);
    console_print("XY");
    EXPECT_EQ(screen_text(80, 24, 1), "X");
    EXPECT_EQ(screen_text(1, 25, 1), "Y");
    EXPECT_EQ(cursor_column(), 2);

    position_cursor(1, 1);
    console_print("top");
    position_cursor(80, 25);
    set_text_attribute(0x42);
    // The screen moves up one row, so Y goes to row 24 and Z lands at 80,24. Row 25 is blanked
    // with spaces in the current attribute 42h, and the cursor ends at 1,25.
    console_print("Z");  // wraps off the bottom: the screen moves up one row
    EXPECT_EQ(screen_text(1, 24, 1), "Y") << dump_screen(23, 25);
    EXPECT_EQ(screen_text(80, 24, 1), "Z");
    EXPECT_EQ(screen_text(1, 25, 3), "   ");
    EXPECT_EQ(screen_attribute(1, 25), 0x42);
    EXPECT_EQ(cursor_row(), 25);
    EXPECT_EQ(cursor_column(), 1);
}

// Column 81, row 26 and column 0 each leave the cursor at 10,10. The row limit follows the current
// mode, so row 50 is accepted once 80×50 is set.
TEST_F(ConsoleTest, PositionOffTheScreenIsIgnored)
{
    position_cursor(10, 10);
    position_cursor(81, 1);
    position_cursor(1, 26);
    position_cursor(0, 3);
    EXPECT_EQ(cursor_column(), 10);
    EXPECT_EQ(cursor_row(), 10);
    set_text_mode(TEXT_MODE_80X50);
    position_cursor(1, 50);
    EXPECT_EQ(cursor_row(), 50);
}

// Byte 7999 is the last of 80×50×2 = 8000, so the mode set keeps all of text memory. It does put
// the display start back to 0 and the cursor shape back to normal.
TEST_F(ConsoleTest, ModeSetKeepsTextMemoryAndResetsTheCrtController)
{
    text_memory()[0] = 'Q';
    text_memory()[7999] = 0x5A;
    set_display_start(800);
    set_cursor_shape(CURSOR_HIDDEN);
    set_text_mode(TEXT_MODE_80X50);
    EXPECT_EQ(screen_rows(), 50);
    EXPECT_EQ(current_display().cell_height, 8);
    EXPECT_EQ(text_memory()[0], 'Q');
    EXPECT_EQ(text_memory()[7999], 0x5A);
    EXPECT_EQ(crtc_display_start(), 0);
    EXPECT_EQ(cursor_shape(), CURSOR_NORMAL);
    // Row 40 does not exist in 25-row mode, so switching to 80×25 moves the cursor to row 25.
    position_cursor(1, 40);
    set_text_mode(TEXT_MODE_80X25);
    EXPECT_EQ(current_display().cell_height, 16);
    EXPECT_EQ(cursor_row(), 25);
}

// Rows are 160 bytes (80 cells of character and attribute). The rectangle holds 3 cells on each of
// 2 rows, 12 bytes, stored row by row. Its first cell is byte 2*160+2, which is row 3, column 2,
// and the next row starts at saved[6].
TEST_F(ConsoleTest, RectanglesSaveAndRestoreRowByRow)
{
    for (int i = 0; i < 4000; ++i) text_memory()[i] = static_cast<uint8_t>(i);
    uint8_t saved[3 * 2 * 2];
    save_rectangle(2, 3, 4, 4, saved);
    EXPECT_EQ(saved[0], text_memory()[2 * 160 + 2]);
    EXPECT_EQ(saved[6], text_memory()[3 * 160 + 2]);
    std::memset(text_memory(), 0, 4000);
    restore_rectangle(2, 3, 4, 4, saved);
    // Byte 3*160+2+5 is the attribute of the last cell in the second row, which is saved[11]. The
    // byte after it lies outside the rectangle and must stay zero.
    EXPECT_EQ(text_memory()[3 * 160 + 2 + 5], saved[11]);
    EXPECT_EQ(text_memory()[3 * 160 + 2 + 6], 0) << "nothing outside the rectangle";
}

// Each read_key presents the frame before taking a key, so three keys mean three presents. A 0 and
// a scan code come back as separate keys.
TEST_F(ConsoleTest, KeysComeFromTheHostAndShowTheFrameFirst)
{
    host.add_keys({0, SCAN_F1, 'a'});
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), SCAN_F1);
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(host.presents(), 3);
}

// A program that polls between pieces of its work: the frame is shown at
// each question, a key typed later is not there before its time, and the
// virtual clock moves on with every question, so a loop of them ends.
TEST_F(ConsoleTest, KeyPressedShowsTheFrameAndNeverWaits)
{
    // Each key_pressed presents the frame and moves the clock on by one poll interval. The key is
    // due at the tenth poll, so nine polls return false, the tenth returns true, and the clock
    // stops at exactly 10 intervals.
    host.add_keys_at(10 * KEY_POLL_MICROSECONDS, {'x'});
    int questions = 0;
    while (!key_pressed()) ++questions;
    EXPECT_EQ(questions, 9);
    EXPECT_EQ(host.presents(), 10);
    EXPECT_EQ(host.now_microseconds(), 10 * KEY_POLL_MICROSECONDS);
    EXPECT_TRUE(key_pressed()) << "asking does not take the key";
    EXPECT_EQ(read_key(), 'x');
    EXPECT_FALSE(key_pressed());
}

TEST_F(ConsoleTest, AKeyTypedLaterLetsTheWaitSleepUntilThen)
{
    // With no key ready, read_key moves the clock straight to the time the key is due, 5,000,000
    // µs, rather than stepping there poll by poll.
    host.add_keys_at(5000000, {'y'});
    EXPECT_EQ(read_key(), 'y');
    EXPECT_EQ(host.now_microseconds(), 5000000u);
}

TEST_F(ConsoleTest, CaseHelpersTouchOnlyAsciiLetters)
{
    // Only a to z change. 7Bh ('{') and 84h come back as they are, while 68h ('h') becomes 48h
    // ('H').
    EXPECT_EQ(upper_case('a'), 'A');
    EXPECT_EQ(upper_case('z'), 'Z');
    EXPECT_EQ(upper_case('{'), '{');
    EXPECT_EQ(upper_case(0x84), 0x84);
    EXPECT_EQ(upper_case(0x68), 0x48);  // Alt+F1's code lands on H
    // Equal only when both strings end together, so a prefix or an empty string against a
    // non-empty one is unequal.
    EXPECT_EQ(compare_ignoring_case("/c", "/C"), 0);
    EXPECT_NE(compare_ignoring_case("/c", "/C5"), 0);
    EXPECT_NE(compare_ignoring_case("", "-a"), 0);
}

TEST_F(ConsoleTest, StandardOutputGoesToTheHost)
{
    standard_output_print("%d", 255);
    EXPECT_EQ(host.standard_output_text(), "255");
}

// The low byte 34h goes to register 0Dh first, then the high byte 12h to register 0Ch. Only these
// four port writes appear among the host's events after the reset.
TEST(VgaTest, DisplayStartWritesLowThenHigh)
{
    HeadlessHost host;
    attach_host(&host);
    reset_console();
    set_display_start(0x1234);
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    for (const HostEvent& e : host.events()) writes.emplace_back(e.port, e.value);
    std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {0x3D4, 0x0D}, {0x3D5, 0x34}, {0x3D4, 0x0C}, {0x3D5, 0x12}};
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(crtc_display_start(), 0x1234);
}

// The retrace bit is set at time 0 and clear 1 ms later. A wait made outside a retrace ends when
// the next frame begins, at FRAME_MICROSECONDS. A wait made during a retrace lasts until the frame
// after that. Neither wait leaves interrupts masked.
TEST(VgaTest, RetraceBitFollowsTheClockAndWaitsEndAtTheNextFrame)
{
    HeadlessHost host;
    attach_host(&host);
    reset_console();
    EXPECT_EQ(port_in(INPUT_STATUS_PORT) & INPUT_STATUS_RETRACE_BIT, INPUT_STATUS_RETRACE_BIT)
        << "at time 0";
    delay_ms(1);
    EXPECT_EQ(port_in(INPUT_STATUS_PORT) & INPUT_STATUS_RETRACE_BIT, 0);
    wait_retrace();
    EXPECT_EQ(host.now_microseconds(), FRAME_MICROSECONDS);
    EXPECT_NE(port_in(INPUT_STATUS_PORT) & INPUT_STATUS_RETRACE_BIT, 0);
    wait_retrace();  // already in a retrace: waits for the next one
    EXPECT_EQ(host.now_microseconds(), 2 * FRAME_MICROSECONDS);
    EXPECT_FALSE(interrupts_masked());
}

TEST(VgaTest, PresetRowScanThroughTheIndexPort)
{
    HeadlessHost host;
    attach_host(&host);
    reset_console();
    // The index is written once and stays put, so both data writes go to preset row scan and the
    // later value, 9, wins.
    port_out(CRTC_INDEX_PORT, CRTC_PRESET_ROW_SCAN);
    port_out(CRTC_DATA_PORT, 7);
    port_out(CRTC_DATA_PORT, 9);
    EXPECT_EQ(crtc_preset_row_scan(), 9);
    EXPECT_EQ(current_display().preset_row_scan, 9);
    port_out(CRTC_INDEX_PORT, 0x0A);  // another register: kept, shows nothing
    port_out(CRTC_DATA_PORT, 0x20);
    EXPECT_EQ(crtc_preset_row_scan(), 9);
}

TEST(VgaTest, BlinkEnableIsModeControlBit3AndAModeSetTurnsItBackOn)
{
    HeadlessHost host;
    attach_host(&host);
    reset_console();
    EXPECT_TRUE(current_display().blink_enabled) << "as the machine starts";
    // Mode control after a reset is 0Ch, line graphics and blink. Clearing blink, bit 3, leaves
    // 04h, which is written after index 10h with the palette-source bit set (30h).
    set_blink_enabled(false);
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    for (const HostEvent& e : host.events()) writes.emplace_back(e.port, e.value);
    std::vector<std::pair<uint16_t, uint8_t>> expected = {{0x3C0, 0x30}, {0x3C0, 0x04}};
    EXPECT_EQ(writes, expected) << "index 10h with the screen kept on, then the other bits kept";
    EXPECT_FALSE(current_display().blink_enabled);
    set_blink_enabled(true);
    EXPECT_TRUE(blink_enabled());
    set_blink_enabled(false);
    set_text_mode(TEXT_MODE_80X25);
    EXPECT_TRUE(current_display().blink_enabled);
}

TEST(VgaTest, AttributePortAlternatesIndexAndDataUntilTheStatusPortIsRead)
{
    HeadlessHost host;
    attach_host(&host);
    reset_console();
    // No status read comes first, so the writes alternate: 30h is an index, 00h is its data, 11h
    // is the next index, and 08h goes to the overscan register. The 10h that follows would
    // therefore be taken as data, and the status read that comes after it resets the toggle to
    // expect an index.
    port_out(ATTRIBUTE_PORT, 0x30);
    port_out(ATTRIBUTE_PORT, 0x00);  // data: blink off
    port_out(ATTRIBUTE_PORT, 0x11);  // an index again: the overscan colour
    port_out(ATTRIBUTE_PORT, 0x08);  // its data, which is not the blink enable
    EXPECT_FALSE(blink_enabled());
    port_out(ATTRIBUTE_PORT, 0x10);
    port_in(INPUT_STATUS_PORT);  // back to expecting an index
    port_out(ATTRIBUTE_PORT, 0x10);
    port_out(ATTRIBUTE_PORT, 0x08);
    EXPECT_TRUE(blink_enabled());
    // The data read port returns the register the last index selected, here mode control, holding
    // 08h.
    EXPECT_EQ(port_in(ATTRIBUTE_DATA_READ_PORT), 0x08);
}

TEST(HeadlessHostTest, ExitAndTheEndOfTheScriptEndTheRun)
{
    // The host is given one key. dos_exit ends the first run with status 3, and the second
    // read_key in the next run finds the script empty, which ends that run without an exit.
    HeadlessHost host({'x'});
    HeadlessOutcome exited = host.run([] { dos_exit(3); });
    EXPECT_TRUE(exited.exited);
    EXPECT_EQ(exited.status, 3);
    HeadlessOutcome ran_out = host.run([] {
        read_key();
        read_key();
    });
    EXPECT_TRUE(ran_out.script_ended);
    EXPECT_FALSE(ran_out.exited);
}

}  // namespace
