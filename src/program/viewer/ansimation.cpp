// The play is paced by a deadline: the bytes due are the time since the
// start times the rate, read from the PC's timer, and each frame feeds the
// interpreter what is due and then waits for the retrace. A slow frame is
// made up by a larger batch in the next one, so the pace holds over the
// whole play, and between frames the program sleeps in the retrace wait,
// never spinning on the timer.
#include "program/viewer/ansimation.h"

#include <algorithm>

#include "console/console.h"
#include "console/dos.h"
#include "console/vga.h"
#include "formats/ansi_stream.h"
#include "formats/picture.h"
#include "program/viewer/picture_reading.h"
#include "program/viewer/scrolling.h"
#include "program/viewer/viewer_state.h"

namespace {

constexpr int KEY_SPACE = ' ';
constexpr uint64_t MICROSECONDS_PER_MILLISECOND = 1000;

struct player {
    ansi_state state;
    byte_source source;
    uint16_t buffered = 0;  // bytes of the piece in file_buffer
    uint16_t used = 0;      // of them, fed to the interpreter
    uint64_t fed = 0;
};

// Feeds the interpreter up to `due` bytes of the file; false once nothing is
// left to play (its last byte was fed, or its 1Ah).
bool feed_due(player& play, uint64_t due)
{
    while (play.fed < due) {
        if (play.used == play.buffered) {
            play.buffered = read_piece(play.source);
            play.used = 0;
            if (play.buffered == 0) return false;
        }
        const auto batch =
            static_cast<uint16_t>(std::min<uint64_t>(play.buffered - play.used, due - play.fed));
        ansi_feed(play.state, file_buffer + play.used, batch);
        play.used = static_cast<uint16_t>(play.used + batch);
        play.fed += batch;
        if (play.state.phase == ansi_phase::ended) return false;
    }
    return play.used < play.buffered || play.source.position < play.source.end;
}

// A cell below the page's last row: the page scrolls up until that row is
// its last, as a terminal's screen does, and the rows it opens are black.
// A row above the page scrolled off it and is gone.
bool scroll_page_up(ansi_state& state, int32_t row)
{
    const int32_t last_row = state.page_first_row + state.page_rows - 1;
    if (row <= last_row) return false;
    const int32_t rows = std::min(row - last_row, state.page_rows);
    const int32_t kept = state.page_rows - rows;
    far_copy(state.page, state.page + rows * ROW_BYTES, static_cast<size_t>(kept) * ROW_BYTES);
    far_fill(state.page + kept * ROW_BYTES, 0, static_cast<size_t>(rows) * ROW_BYTES);
    state.page_first_row = row - (state.page_rows - 1);
    return true;
}

// The screen follows the cursor: it moves only as far as it must to show
// the cursor's row, and never past the page.
void follow_cursor(const ansi_state& state, int16_t& top_offset)
{
    const int rows = screen_rows();
    int32_t top = top_offset / ROW_CELLS;
    top = std::clamp(top, state.row - rows + 1, state.row);
    top = std::clamp(top, 0, PAGE_ROWS - rows);
    top_offset = static_cast<int16_t>(top * ROW_CELLS);
    set_display_start(static_cast<uint16_t>(top_offset));
}

// While paused the play waits for a key as the viewer does, using no time:
// Space goes on, Enter and Esc act as ever, other keys are let be.
int key_ending_pause(const page_layout& page)
{
    for (;;) {
        int key = read_folded_key(page);
        if (key == KEY_SPACE || key == KEY_ENTER || key == KEY_ESC) return key;
    }
}

animation_end run_play(const page_layout& page, player& playing, int16_t& top_offset)
{
    const animation_pace& pace = program_options.pace;
    uint64_t start = timer_microseconds();
    for (;;) {
        int key = typed_key(page);
        if (key == KEY_SPACE) {
            // The time paused is not the line's: the deadline moves with it.
            const uint64_t paused_at = timer_microseconds();
            key = key_ending_pause(page);
            start += timer_microseconds() - paused_at;
        }
        if (key == KEY_ESC) return animation_end::walk_ended;
        if (key == KEY_ENTER) return animation_end::next_picture;
        const bool more =
            feed_due(playing, animation_bytes_due(timer_microseconds() - start, pace));
        ansi_renumber_rows(playing.state);
        follow_cursor(playing.state, top_offset);
        if (!more) return animation_end::played_out;
        wait_retrace();
    }
}

}  // namespace

bool plays_as_animation(const picture_part& part)
{
    return program_options.animate || (part.has_author_code && part.author_code.ansimation != 0);
}

uint64_t animation_bytes_due(uint64_t elapsed_us, const animation_pace& pace)
{
    return elapsed_us * pace.bytes / (uint64_t{pace.milliseconds} * MICROSECONDS_PER_MILLISECOND);
}

animation_end play_animation(const picture_view& view, const char* path, uint64_t picture_bytes,
                             int16_t& top_offset, int32_t& line_count)
{
    top_offset = 0;
    line_count = 0;
    player playing;
    if (!open_source(path, picture_bytes, playing.source)) return animation_end::played_out;
    ansi_start(playing.state, view.modern ? ansi_reading::modern : ansi_reading::exact,
               text_memory(), PAGE_ROWS);
    playing.state.move_window = scroll_page_up;
    animation_end end = run_play(view.page, playing, top_offset);
    if (playing.source.failed) end = animation_end::read_failed;
    close_source(playing.source);
    line_count = ansi_line_count(playing.state);
    return end;
}
