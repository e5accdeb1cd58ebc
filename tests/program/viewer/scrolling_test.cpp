// The scrolling keys: their bounds, the CRT controller writes of a smooth
// move in each method, the speed keys and the row-count toggle.
#include "viewer_fixture.h"

namespace {

using Scrolling = ViewerTest;

// The six moves run_move dispatches; their int values label failure messages.
enum class move { down, up, page_down, page_up, home, end };

// Over the page of an ANSI picture: 200 rows of 80 cells.
const page_layout ANSI_PAGE;

// Calls the move functions directly, outside the key loop, on a top offset counted in cells (80
// per row); only down, page down and end take the line count, because only they need the lower
// bound.
void run_move(move key, int16_t& top_offset, int16_t line_count)
{
    switch (key) {
    case move::down: scroll_down(ANSI_PAGE, top_offset, line_count); break;
    case move::up: scroll_up(ANSI_PAGE, top_offset); break;
    case move::page_down: page_down(ANSI_PAGE, top_offset, line_count); break;
    case move::page_up: page_up(ANSI_PAGE, top_offset); break;
    case move::home: first_screen(ANSI_PAGE, top_offset); break;
    case move::end: last_screen(ANSI_PAGE, top_offset, line_count); break;
    }
}

TEST_F(Scrolling, BoundsAreTheSameInEveryMethod)
{
    struct Case {
        // Rows in the picture; from and to are top offsets in cells, so 6000 is row 75, the top of
        // the last screen of 100 rows (100 - 25), and 400 is row 5 for 30 rows.
        int16_t line_count;
        int16_t from;
        move key;
        int16_t to;
    } cases[] = {
        {100, 0, move::up, 0},
        {100, 0, move::page_up, 0},
        {100, 400, move::page_up, 0},
        {100, 1600, move::page_up, 800},
        {100, 80, move::up, 0},
        {100, 0, move::page_down, 800},
        {100, 5600, move::page_down, 6000},  // 70 + 35 is not below 100: the last screenful
        {100, 6000, move::page_down, 6000},
        {100, 5920, move::down, 6000},
        {100, 6000, move::down, 6000},
        {30, 0, move::page_down, 400},
        {30, 320, move::down, 400},
        {30, 400, move::down, 400},
        {10, 0, move::down, 0},
        {10, 0, move::page_down, 0},
        {0, 0, move::down, 0},
        {0, 0, move::page_down, 0},
        // Rows the cursor reached past the page count as the page's 200.
        {250, 13920, move::down, 14000},
        {250, 14000, move::down, 14000},
        {250, 13120, move::page_down, 13920},
        {250, 13920, move::page_down, 14000},
        {32767, 14000, move::page_down, 14000},
        {32767, 14000, move::down, 14000},
        {100, 1600, move::home, 0},
        {100, 0, move::end, 6000},
        {30, 0, move::end, 400},
        {10, 80, move::end, 0},  // shorter than a screen: the top
        {250, 0, move::end, 14000},
    };
    // Every table row is checked under all three methods, each at a speed it accepts: the smooth
    // steps differ, but the end offset must not.
    for (uint8_t method : {VGA_NONE, VGA_CHEAP, VGA_GOOD}) {
        viewer_config.vga_type = method;
        scroll_speed = method == VGA_GOOD ? 6 : 1;
        for (const Case& c : cases) {
            // A local copy per case, because each move updates the offset in place.
            int16_t top_offset = c.from;
            run_move(c.key, top_offset, c.line_count);
            EXPECT_EQ(top_offset, c.to)
                << "method " << int(method) << ", line_count " << c.line_count << ", from "
                << c.from << ", key " << int(c.key);
            EXPECT_EQ(crtc_preset_row_scan(), 0) << "every move ends on whole rows";
        }
    }
}

TEST_F(Scrolling, AnUnknownMethodMovesOnlyByPages)
{
    // 7 is none of the three known methods.
    viewer_config.vga_type = 7;
    scroll_speed = 3;
    struct Case {
        move key;
        int16_t to;
    } cases[] = {{move::down, 800}, {move::up, 800}, {move::page_down, 1600}, {move::page_up, 0}};
    for (const Case& c : cases) {
        // From row 10 a line move leaves the offset at 800, while a page still moves 800 cells,
        // ten rows, either way.
        int16_t top_offset = 800;
        run_move(c.key, top_offset, 100);
        EXPECT_EQ(top_offset, c.to) << int(c.key);
    }
    // The speed keys leave an unknown method's speed alone, and nothing at all reaches the CRT
    // controller.
    speed_up();
    slow_down();
    EXPECT_EQ(scroll_speed, 3);
    EXPECT_EQ(crt_trace(host.events()), "");
}

TEST_F(Scrolling, SmoothMovesWriteTheRegistersInOrderWithTheirWaits)
{
    // As the traces read: I08 selects the preset row scan register, "=n" writes n to it, W waits,
    // Dn delays n ms and Sn sets the display start.
    struct Case {
        uint8_t method;
        uint16_t speed;
        move key;
        const char* trace;
    } cases[] = {
        {VGA_NONE, 0, move::down, ""},
        {VGA_NONE, 0, move::up, ""},
        {VGA_CHEAP, 1, move::down,
         "I08 W =1 W =2 W =3 W =4 W =5 W =6 W =7 W =8 W =9 W =10 W =11 W =12 W =13 W =14 W =15 W "
         "=0"},
        {VGA_CHEAP, 2, move::down, "I08 W =1 W =3 W =5 W =7 W =9 W =11 W =13 W =15 W =0"},
        {VGA_CHEAP, 3, move::down, "I08 W =1 W =4 W =7 W =10 W =13 W =0"},
        {VGA_CHEAP, 15, move::down, "I08 W =1 W =0"},
        {VGA_CHEAP, 1, move::up,
         "W S720 I08 =15 W =14 W =13 W =12 W =11 W =10 W =9 W =8 W =7 W =6 W =5 W =4 W =3 W =2 W "
         "=1 W =0"},
        {VGA_CHEAP, 2, move::up, "W S720 I08 =15 W =14 W =12 W =10 W =8 W =6 W =4 W =2 W =0"},
        {VGA_CHEAP, 3, move::up, "W S720 I08 =15 W =14 W =11 W =8 W =5 W =2 W =0"},
        {VGA_CHEAP, 15, move::up, "W S720 I08 =15 W =14 W =0"},
        {VGA_GOOD, 6, move::down,
         "W I08 =1 D6 =2 D6 =3 D6 =4 D6 =5 D6 =6 D6 =7 D6 =8 D6 =9 D6 =10 D6 =11 D6 =12 D6 =13 D6 "
         "=14 D6 "
         "=15 D6 =0"},
        {VGA_GOOD, 6, move::up,
         "W S720 I08 =15 D6 =15 D6 =14 D6 =13 D6 =12 D6 =11 D6 =10 D6 =9 D6 =8 D6 =7 D6 =6 D6 =5 "
         "D6 =4 D6 =3 "
         "D6 =2 D6 =1 D6 =0"},
        {VGA_GOOD, 50, move::down,
         "W I08 =1 D50 =2 D50 =3 D50 =4 D50 =5 D50 =6 D50 =7 D50 =8 D50 =9 D50 =10 D50 =11 D50 =12 "
         "D50 =13 "
         "D50 =14 D50 =15 D50 =0"},
        // A page moves without any smooth step.
        {VGA_CHEAP, 1, move::page_down, ""},
        {VGA_GOOD, 6, move::page_up, ""},
    };
    // Cheap down writes 1 and adds the speed while under 16, then 0: speed 3 gives 1, 4, 7, 10,
    // 13. Up first moves the start a row back (S720), writes 15 and 14, then steps down by the
    // speed: 11, 8, 5, 2, 0.
    for (const Case& c : cases) {
        host.clear_events();
        viewer_config.vga_type = c.method;
        scroll_speed = c.speed;
        // Row 10, so a row is free above and below.
        int16_t top_offset = 800;
        run_move(c.key, top_offset, 100);
        EXPECT_EQ(crt_trace(host.events()), c.trace)
            << "method " << int(c.method) << ", speed " << c.speed << ", key " << int(c.key);
    }
}

TEST_F(Scrolling, TheKeyLoopWritesTheNewDisplayStartAfterASmoothMove)
{
    viewer_config.vga_type = VGA_CHEAP;
    scroll_speed = 15;
    folder.write("PIC.ANS", picture_of_lines(100));
    // Down, P (down again), h (up) and Enter, joined into one key script.
    view("PIC.ANS", joined({extended(SCAN_DOWN), {'P'}, {'h'}, {KEY_ENTER}}));
    // After the panel and picture, each key loop pass writes the current start before the next
    // move: the up move shows S160 from the loop, then S80 from the move itself, and Enter leaves
    // S80 then S0.
    EXPECT_EQ(crt_trace(host.events()),
              "S4000 W S0 "
              "S0 I08 W =1 W =0 "
              "S80 I08 W =1 W =0 "
              "S160 W S80 I08 =15 W =14 W =0 "
              "S80 S0");
}

TEST_F(Scrolling, SpeedKeysInEachMethod)
{
    struct Case {
        uint8_t method;
        uint16_t start;
        const char* keys;
        std::vector<uint16_t> speeds;  // after each key
    } cases[] = {
        {VGA_GOOD, 6, "------", {5, 4, 3, 2, 1, 1}},
        {VGA_GOOD, 49, "++-", {50, 50, 49}},
        {VGA_CHEAP, 1, "-++", {1, 2, 3}},
        {VGA_CHEAP, 14, "++-", {15, 15, 14}},
        {VGA_NONE, 0, "+-", {0, 0}},
    };
    // Good stays within 1 to 50, Cheap within 1 to 15, and None keeps 0 whatever the key.
    for (const Case& c : cases) {
        viewer_config.vga_type = c.method;
        scroll_speed = c.start;
        std::vector<uint16_t> speeds;
        // Walks the key string up to its terminating NUL.
        for (const char* key = c.keys; *key != '\0'; ++key) {
            *key == '+' ? speed_up() : slow_down();
            speeds.push_back(scroll_speed);
        }
        EXPECT_EQ(speeds, c.speeds) << "method " << int(c.method) << ", keys " << c.keys;
    }
}

TEST_F(Scrolling, VCyclesTheMethodForThisRunWithEachMethodsStartSpeed)
{
    struct Case {
        uint8_t from;
        uint8_t to;
        uint16_t speed;
    } cases[] = {
        {VGA_GOOD, VGA_CHEAP, 1},
        {VGA_CHEAP, VGA_NONE, 0},
        {VGA_NONE, VGA_GOOD, 6},
        {7, VGA_GOOD, 6},  // a damaged setting goes on to Good
    };
    for (const Case& c : cases) {
        viewer_config.vga_type = c.from;
        // 33 fits none of the methods, so each result shows the speed reset to the new method's
        // start speed.
        scroll_speed = 33;
        cycle_scroll_method();
        EXPECT_EQ(viewer_config.vga_type, c.to) << "from " << int(c.from);
        EXPECT_EQ(scroll_speed, c.speed) << "from " << int(c.from);
    }
    EXPECT_FALSE(folder.exists("bc3.cfg")) << "the settings file is not written";
}

TEST_F(Scrolling, ACheapStepOfZeroStillEndsTheMove)
{
    viewer_config.vga_type = VGA_CHEAP;
    // With a step of 0, adding the speed would never pass 15; both moves must still end and leave
    // the preset row scan at 0.
    scroll_speed = 0;
    int16_t top_offset = 800;
    scroll_down(ANSI_PAGE, top_offset, 100);
    scroll_up(ANSI_PAGE, top_offset);
    // Down followed by up returns to row 10.
    EXPECT_EQ(top_offset, 800);
    EXPECT_EQ(crtc_preset_row_scan(), 0);
}

TEST_F(Scrolling, MTogglesTheRowCountAndKeepsThePlace)
{
    folder.write("PIC.ANS", picture_of_lines(100));
    // Q first pages down to row 10 (800), then M toggles the rows.
    view("PIC.ANS", {'Q', 'M'});
    EXPECT_EQ(screen_rows(), 50);
    EXPECT_EQ(fifty_line_mode, 1);
    EXPECT_EQ(cursor_shape(), CURSOR_HIDDEN);
    EXPECT_EQ(crtc_display_start(), 800) << "written again by the next pass";
    // Reading at 800 cells in, the screen's top row is still "row 10" from the first drawing.
    EXPECT_EQ(screen_text(1, 1, 6, 800 * CELL_BYTES), "row 10") << "the picture is not redrawn";

    fresh_viewer();
    // Two Ms come back to 25 rows with the place kept.
    view("PIC.ANS", {'Q', 'M', 'M'});
    EXPECT_EQ(screen_rows(), 25);
    EXPECT_EQ(fifty_line_mode, 0);
    EXPECT_EQ(cursor_shape(), CURSOR_HIDDEN);
    EXPECT_EQ(crtc_display_start(), 800);
}

TEST_F(Scrolling, In80x50TheBoundsAreThoseOf25Rows)
{
    // Both the flag and the card mode are set so the viewer starts in 80x50.
    fifty_line_mode = 1;
    set_text_mode(TEXT_MODE_80X50);
    folder.write("PIC.ANS", picture_of_lines(100));
    // Ten pages would reach 8000, but the bound of 25 rows stops them at 6000.
    view("PIC.ANS", repeated(extended(SCAN_PGDN), 10));
    EXPECT_EQ(crtc_display_start(), 6000);
    EXPECT_EQ(screen_text(1, 25, 6, 6000 * CELL_BYTES), "row 99")
        << "the 25th row shows the last line";
}

}  // namespace
