// Ansimation mode: the pace over the virtual clock, the screen following the
// cursor and the page scrolling up under it, whole files past the buffer
// (also in a pack), the author code at the real end, and the keys.
#include "program/viewer/ansimation.h"

#include <algorithm>

#include "program/options/options.h"
#include "support/pack_writer.h"
#include "viewer_fixture.h"

namespace {

constexpr uint64_t SECOND = 1000000;
// The length of one display frame in microseconds, the unit in which bytes are handed out.
constexpr uint64_t FRAME = FRAME_MICROSECONDS;

std::string author_record(const std::string& author, uint8_t start_mode, uint8_t ansimation)
{
    // Fields start zeroed. The author is copied in truncated to the field's size, with no
    // terminator if it fills the field, and the description stays empty.
    uint8_t author_field[AUTHOR_RECORD_AUTHOR_BYTES] = {};
    uint8_t description_field[AUTHOR_RECORD_DESCRIPTION_BYTES] = {};
    author.copy(reinterpret_cast<char*>(author_field), sizeof author_field);
    uint8_t record[AUTHOR_RECORD_BYTES];
    build_author_record(record, author_field, start_mode, description_field, ansimation);
    return std::string(reinterpret_cast<char*>(record), sizeof record);
}

// An animation longer than the buffer: frames drawn over one another at the
// page's top, the last of them "END".
std::string long_animation(size_t bytes)
{
    // Each frame homes the cursor with ESC [ H and writes 77 'A's, three plus 77 making 80 bytes,
    // so every frame overwrites the same top-row cells.
    const std::string frame = "\x1b[H" + std::string(77, 'A');
    std::string animation;
    while (animation.size() < bytes) animation += frame;
    // For 70000 bytes the loop stops after exactly 875 frames. The final "END" covers the first
    // three cells, so the row then starts "ENDAA".
    return animation + "\x1b[HEND";
}

class Ansimation : public ViewerTest {
protected:
    // Tests call SetUp again per case, which also resets animation on and the pace back to the
    // default.
    void SetUp() override
    {
        ViewerTest::SetUp();
        program_options.animate = true;
        program_options.pace = pace_of_baud(DEFAULT_BAUD);
    }

    static int page_count_of(uint8_t glyph)
    {
        int count = 0;
        // Glyphs sit at even offsets, so only every second byte of the page is counted.
        for (int cell = 0; cell < PAGE_CELLS; ++cell) count += text_memory()[cell * 2] == glyph;
        return count;
    }
    static std::string page_row(int row, int length)
    {
        // A row starts ROW_BYTES into text memory, which covers the whole page, not just the
        // visible screen.
        const uint8_t* cells = text_memory() + row * ROW_BYTES;
        std::string text;
        for (int column = 0; column < length; ++column) text += static_cast<char>(cells[column * 2]);
        return text;
    }
    int retrace_waits_between(uint64_t from, uint64_t to) const
    {
        return static_cast<int>(
            std::count_if(host.events().begin(), host.events().end(), [&](const HostEvent& event) {
                // Both bounds are exclusive, leaving out waits that fall exactly at the start or
                // end time.
                return event.kind == EventKind::retrace_wait && event.time_us > from &&
                       event.time_us < to;
            }));
    }
};

TEST_F(Ansimation, BytesArriveAtThePaceOfTheClockInBatchesPerRetrace)
{
    struct Case {
        const char* name;
        animation_pace pace;
        size_t bytes;
        uint64_t play_us;  // how long the bytes take at that pace
    } cases[] = {
        {"9600 baud", pace_of_baud(9600), 9600, 10 * SECOND},
        {"300 baud", pace_of_baud(300), 300, 10 * SECOND},
        {"115200 baud", pace_of_baud(115200), 11520, SECOND},
        {"20 ms a byte", {1, 20}, 100, 2 * SECOND},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        program_options.pace = c.pace;
        folder.write("PLAY.ANS", std::string(c.bytes, 'x'));
        const uint64_t start = host.now_microseconds();
        EXPECT_EQ(view("PLAY.ANS", {}), -1) << "played out: the viewer waits for a key";
        EXPECT_EQ(page_count_of('x'), static_cast<int>(c.bytes));
        const uint64_t took = host.now_microseconds() - start;
        EXPECT_GE(took, c.play_us);
        // The status panel's retrace before the play, the last batch's frame.
        EXPECT_LE(took, c.play_us + 2 * FRAME + FRAME) << "the last batch on time";
        // About one retrace wait per frame of the play, within three, shows bytes are batched per
        // frame.
        EXPECT_NEAR(retrace_waits_between(start, host.now_microseconds()),
                    static_cast<double>(c.play_us) / FRAME, 3)
            << "a batch a frame, sleeping in the retrace wait";
    }
    // No plain delay events at all: all waiting happens inside retrace waits.
    EXPECT_TRUE(std::none_of(host.events().begin(), host.events().end(),
                             [](const HostEvent& event) { return event.kind == EventKind::delay; }));
}

TEST_F(Ansimation, HalfWayThePageHoldsWhatHasArrived)
{
    folder.write("PLAY.ANS", std::string(9600, 'x'));
    host.add_keys_at(host.now_microseconds() + 5 * SECOND, {KEY_ESC});
    EXPECT_EQ(view("PLAY.ANS", {}), VIEW_WALK_ENDED);
    // 960 bytes a second for five seconds, less the status panel's frame
    // before the play and the batch of the frame the key came in.
    EXPECT_LE(page_count_of('x'), 4800);
    EXPECT_GE(page_count_of('x'), 4800 - 2 * 14);
}

TEST_F(Ansimation, TheScreenFollowsTheCursorAndThePageScrollsUpPastItsLastRow)
{
    program_options.pace = pace_of_baud(FASTEST_BAUD);
    folder.write("LINES.ANS", picture_of_lines(300));
    host.add_keys_at(host.now_microseconds() + SECOND, extended(SCAN_PGUP));
    EXPECT_EQ(view("LINES.ANS", {}), -1);
    EXPECT_EQ(page_row(199, 7), "row 299") << "the last row drawn is the page's last";
    EXPECT_EQ(page_row(0, 7), "row 100") << "the page scrolled up by 100 rows";
    EXPECT_EQ(crtc_display_start(), (175 - 10) * 80)
        << "the play ended on the page's last screen; PgUp then acted as in the viewer";

    SetUp();
    folder.write("HOME.ANS", picture_of_lines(40) + "\x1b[2JTOP");
    EXPECT_EQ(view("HOME.ANS", {}), -1);
    EXPECT_EQ(crtc_display_start(), 0) << "back at the top with the cursor";
    // "TOP" overwrote the first three cells of "row 0", leaving "TOP 0" in the first five.
    EXPECT_EQ(page_row(0, 5), "TOP 0") << "the exact reading's J homes and keeps the cells";
}

TEST_F(Ansimation, WholeFilesPastTheBufferAlsoInAPack)
{
    program_options.pace = pace_of_baud(FASTEST_BAUD);
    const std::string animation = long_animation(70000);
    folder.write("LONG.ANS", animation);
    ASSERT_TRUE(write_pack("art.zip", {{"LONG.ANS", animation}}));
    for (const char* path : {"LONG.ANS", "art.zip/LONG.ANS"}) {
        SetUp();
        SCOPED_TRACE(path);
        EXPECT_EQ(view(path, {}), -1);
        EXPECT_EQ(page_row(0, 5), "ENDAA") << "the frame after the 64000th byte";
        // The play takes at least its whole size divided by 11520 bytes a second.
        EXPECT_GE(host.now_microseconds(), animation.size() * SECOND / 11520);
    }
}

TEST_F(Ansimation, AnAuthorCodeAtTheRealEndPlaysTheFileByItself)
{
    program_options.animate = false;
    const std::string animation = long_animation(70000);
    // Animation is off, yet the record's ansimation flag 1 makes the viewer play the whole file;
    // start mode 1 gives 50 rows.
    folder.write("FLAGGED.ANS", animation + author_record("Streamer", 1, 1));
    EXPECT_EQ(view("FLAGGED.ANS", {}), -1);  // the clock starts at 0
    EXPECT_EQ(page_row(0, 5), "ENDAA");
    EXPECT_EQ(screen_rows(), 50) << "the code's start mode";
    EXPECT_EQ(panel_text(11, 5, 8), "Streamer");
    EXPECT_EQ(panel_text(17, 7, 5), std::to_string(animation.size())) << "the size of all it played";
    EXPECT_GE(host.now_microseconds(), animation.size() * SECOND / 960) << "at 9600 baud";

    // Without the flag the exact reading is as it was: the first 64000
    // bytes, drawn at once, and no author code at the real end.
    SetUp();
    program_options.animate = false;
    folder.write("PLAIN.ANS", animation + author_record("Streamer", 1, 0));
    const uint64_t start = host.now_microseconds();
    EXPECT_EQ(view("PLAIN.ANS", {}), -1);
    // Only the first 64000 bytes are read, so the final "END" is never drawn and the row shows
    // only 'A's.
    EXPECT_EQ(page_row(0, 5), "AAAAA");
    EXPECT_EQ(screen_rows(), 25);
    EXPECT_EQ(panel_text(11, 5, 8), "* Not in");
    EXPECT_EQ(panel_text(17, 7, 5), "64000");
    EXPECT_LT(host.now_microseconds() - start, 10 * SECOND) << "drawn at once, not played";
}

TEST_F(Ansimation, EscEndsTheWalkEnterGoesOnSpacePauses)
{
    folder.write("PLAY.ANS", std::string(9600, 'x'));
    struct Case {
        const char* name;
        std::vector<std::pair<uint64_t, std::vector<int>>> keys;
        int result;
        uint64_t ended_by;  // virtual time the view ended by
    } cases[] = {
        {"Esc", {{SECOND, {KEY_ESC}}}, VIEW_WALK_ENDED, SECOND + 2 * FRAME},
        {"Enter", {{SECOND, {KEY_ENTER}}}, VIEW_NEXT_FILE, SECOND + 2 * FRAME},
        {"other keys are let be", {{SECOND, {'x', 'H'}}}, -1, 10 * SECOND + 3 * FRAME},
        {"Space, Space", {{SECOND, {' '}}, {3 * SECOND, {' '}}}, -1, 12 * SECOND + 4 * FRAME},
        {"Space, Esc", {{SECOND, {' '}}, {3 * SECOND, {KEY_ESC}}}, VIEW_WALK_ENDED,
         3 * SECOND + 2 * FRAME},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        const uint64_t start = host.now_microseconds();
        // Times are relative to the view's start, so cases are unaffected by the clock time spent
        // before.
        for (const auto& [at, keys] : c.keys) host.add_keys_at(start + at, keys);
        EXPECT_EQ(view("PLAY.ANS", {}), c.result);
        // The view cannot end before its last key arrives.
        EXPECT_GE(host.now_microseconds() - start, c.keys.back().first);
        EXPECT_LE(host.now_microseconds() - start, c.ended_by);
        if (c.result == -1) {
            EXPECT_EQ(page_count_of('x'), 9600) << "played to its end";
        }
        if (c.keys.size() > 1) {
            // No retrace waits during the pause: the program only waits for a key meanwhile.
            EXPECT_EQ(retrace_waits_between(start + SECOND + FRAME, start + 3 * SECOND), 0)
                << "paused, the program waits for a key and does nothing meanwhile";
        }
    }
}

}  // namespace
