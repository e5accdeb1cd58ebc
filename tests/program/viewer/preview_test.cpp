// Preview mode: the rests, the scroll to the last row in each method and row
// count, the keys that end it or take the picture over, and the slideshow.
#include "program/viewer/preview.h"

#include <algorithm>

#include "program/options/options.h"
#include "viewer_fixture.h"

namespace {

class Preview : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        program_options.preview = true;
        program_options.preview_ms = 6;
    }

    // The display starts written once the picture was drawn, in cells, in
    // order (the status panel is filled in at row 50, start 4000), and the
    // largest preset row scan value written.
    std::vector<int> display_starts() const
    {
        constexpr int STATUS_PANEL_START = 4000;
        std::vector<int> starts;
        std::string trace = crt_trace(host.events());
        for (size_t at = trace.find('S'); at != std::string::npos; at = trace.find('S', at + 1)) {
            int start = std::stoi(trace.substr(at + 1));
            if (start == STATUS_PANEL_START)
                starts.clear();
            else
                starts.push_back(start);
        }
        return starts;
    }
    int largest_preset_row_scan() const
    {
        int largest = 0;
        const std::vector<HostEvent>& events = host.events();
        for (size_t i = 1; i < events.size(); ++i) {
            bool preset = events[i].kind == EventKind::port_write &&
                          events[i].port == CRTC_DATA_PORT &&
                          events[i - 1].port == CRTC_INDEX_PORT &&
                          events[i - 1].value == CRTC_PRESET_ROW_SCAN;
            if (preset) largest = std::max<int>(largest, events[i].value);
        }
        return largest;
    }
    int delays_of(unsigned milliseconds) const
    {
        return static_cast<int>(
            std::count_if(host.events().begin(), host.events().end(), [&](const HostEvent& event) {
                return event.kind == EventKind::delay && event.milliseconds == milliseconds;
            }));
    }
};

constexpr uint64_t SECOND = 1000000;

TEST_F(Preview, RestsScrollsToTheLastRowRestsAndGoesOnInEachMethod)
{
    folder.write("PIC.ANS", picture_of_lines(40));
    struct Case {
        uint8_t method;
        uint16_t speed;
        int largest_scan_line;
        int delays;  // of the preview's 6 ms
    } cases[] = {
        {VGA_GOOD, 6, 15, 15 * 16},  // a delay after each of a row's 16 scan lines
        {VGA_CHEAP, 1, 15, 0},       // paced by the retrace
        {VGA_CHEAP, 4, 12, 0},       // the Cheap step: 4, 8, 12
        {VGA_NONE, 0, 0, 0},         // whole rows, 96 ms each
    };
    for (const Case& c : cases) {
        SetUp();
        viewer_config.vga_type = c.method;
        scroll_speed = c.speed;
        EXPECT_EQ(view("PIC.ANS", {}), VIEW_NEXT_FILE) << int(c.method);
        std::vector<int> starts = display_starts();
        EXPECT_EQ(*std::max_element(starts.begin(), starts.end()), 15 * 80)
            << "the 40th row on the last screen";
        EXPECT_EQ(starts.back(), 0) << "and the display start back for the next picture";
        EXPECT_EQ(largest_preset_row_scan(), c.largest_scan_line) << int(c.method);
        EXPECT_EQ(delays_of(6), c.delays) << int(c.method);
        EXPECT_EQ(crtc_preset_row_scan(), 0);
    }
    EXPECT_EQ(delays_of(6 * 16), 15) << "None: a row at a time, as long as 16 scan lines take";
    EXPECT_GE(host.now_microseconds(), 4 * SECOND) << "two rests of two seconds";
}

TEST_F(Preview, AShortPictureRestsOnceAndIsNotScrolled)
{
    folder.write("PIC.ANS", picture_of_lines(20));
    EXPECT_EQ(view("PIC.ANS", {}), VIEW_NEXT_FILE);
    std::vector<int> starts = display_starts();
    EXPECT_EQ(*std::max_element(starts.begin(), starts.end()), 0);
    EXPECT_GE(host.now_microseconds(), 2 * SECOND);
    EXPECT_LT(host.now_microseconds(), 3 * SECOND);
}

TEST_F(Preview, In50RowsItScrollsUntilTheLastRowIsOnTheScreen)
{
    folder.write("PIC.ANS", with_author_code(picture_of_lines(60), "A", "B", 1));
    EXPECT_EQ(view("PIC.ANS", {}), VIEW_NEXT_FILE);
    EXPECT_EQ(screen_rows(), 50);
    std::vector<int> starts = display_starts();
    EXPECT_EQ(*std::max_element(starts.begin(), starts.end()), 10 * 80);
    EXPECT_EQ(largest_preset_row_scan(), 7) << "8-line cells";
}

TEST_F(Preview, KeysEndItGoOnOrTakeThePictureOver)
{
    folder.write("PIC.ANS", picture_of_lines(100));
    struct Case {
        const char* name;
        uint64_t at;
        std::vector<int> keys;
        int result;  // -1: the keys ran out in the key loop
    } cases[] = {
        {"Esc while resting", SECOND, {KEY_ESC}, VIEW_WALK_ENDED},
        {"Space while resting", SECOND, {' '}, VIEW_NEXT_FILE},
        {"Enter while scrolling", 3 * SECOND, {KEY_ENTER}, VIEW_NEXT_FILE},
        {"Down while scrolling", 3 * SECOND, extended(SCAN_DOWN), -1},
        {"PgUp while scrolling", 3 * SECOND, extended(SCAN_PGUP), -1},
    };
    for (const Case& c : cases) {
        SetUp();
        host.add_keys_at(c.at, c.keys);
        EXPECT_EQ(view("PIC.ANS", {}), c.result) << c.name;
        EXPECT_LT(host.now_microseconds(), c.at + SECOND) << c.name << ": at once";
        EXPECT_EQ(crtc_preset_row_scan(), 0) << c.name;
        EXPECT_EQ(crtc_display_start() % 80, 0) << c.name;
    }
}

TEST_F(Preview, AKeyThatTakesThePictureOverActsInTheViewer)
{
    folder.write("PIC.ANS", picture_of_lines(100));
    // A second of scrolling at 16 x 6 ms a row (and the polls between):
    // some ten rows down. PgDn then moves ten more, from wherever it stood.
    host.add_keys_at(3 * SECOND, extended(SCAN_PGDN));
    EXPECT_EQ(view("PIC.ANS", {}), -1);
    std::vector<int> starts = display_starts();
    ASSERT_GE(starts.size(), 2u);
    int before = starts[starts.size() - 2];
    EXPECT_GT(before, 0);
    EXPECT_EQ(crtc_display_start(), before + 800) << "the key loop ran the key from there";
}

}  // namespace
