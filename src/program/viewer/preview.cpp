// The preview moves the display start as the scrolling keys do, a scan line
// at a time in the smooth methods, but it reads keys between its steps
// instead of waiting for them, so that the user can take over at any time.
#include "program/viewer/preview.h"

#include <algorithm>

#include "console/console.h"
#include "console/vga.h"
#include "program/config/config.h"
#include "program/options/options.h"
#include "program/viewer/scrolling.h"
#include "program/viewer/tall_picture.h"
#include "program/viewer/viewer_state.h"

namespace {

constexpr uint8_t ROWS_ALIGNED = 0;

// Rests for `frames` retraces; the key that cut the rest short, or NO_KEY.
int rest(const page_layout& page, int frames)
{
    for (int frame = 0; frame < frames; ++frame) {
        int key = typed_key(page);
        if (key != NO_KEY) return key;
        wait_retrace();
    }
    return NO_KEY;
}

// Scan lines of a character row in the mode shown: 16 in 80x25, 8 in 80x50.
int cell_height() { return screen_rows() == ROWS_80X50 ? CELL_HEIGHT_80X50 : CELL_HEIGHT_80X25; }

void write_preset_row_scan(int scan_line)
{
    port_out(CRTC_INDEX_PORT, CRTC_PRESET_ROW_SCAN);
    port_out(CRTC_DATA_PORT, static_cast<uint8_t>(scan_line));
}

// One step of a row's rise, paced as the method paces it: Good waits the
// preview's milliseconds, Cheap the retrace. The key typed, or NO_KEY.
int rise_step(const page_layout& page, int scan_line)
{
    if (viewer_config.vga_type == VGA_CHEAP) {
        wait_retrace();
        write_preset_row_scan(scan_line);
    } else {
        write_preset_row_scan(scan_line);
        delay_ms(program_options.preview_ms);
    }
    return typed_key(page);
}

// The picture rises by one row, a scan line at a time in the smooth methods
// and at once otherwise (after the time the scan lines would have taken).
// A key cuts the row short: the picture goes back onto whole rows where it
// was. The key, or NO_KEY.
int rise_one_row(const page_layout& page, int16_t& top_offset)
{
    uint8_t method = viewer_config.vga_type;
    if (method == VGA_GOOD || method == VGA_CHEAP) {
        int step = method == VGA_CHEAP ? std::max<int>(scroll_speed, CHEAP_SMALLEST_STEP) : 1;
        for (int scan_line = step; scan_line < cell_height(); scan_line += step) {
            int key = rise_step(page, scan_line);
            if (key != NO_KEY) {
                write_preset_row_scan(ROWS_ALIGNED);
                return key;
            }
        }
    }
    top_offset = static_cast<int16_t>(top_offset + page.row_cells);
    set_display_start(static_cast<uint16_t>(top_offset));
    write_preset_row_scan(ROWS_ALIGNED);
    if (method == VGA_CHEAP) return rest(page, 1);
    delay_ms(method == VGA_GOOD ? program_options.preview_ms
                                : program_options.preview_ms * cell_height());
    return typed_key(page);
}

// The top row at which the picture's last row is on the screen, counted in
// the page: a tall picture's window holds the rows around the screen.
int16_t last_top_row(const picture_view& view, int32_t line_count)
{
    int16_t rows = line_count_in_page(view, line_count);
    return static_cast<int16_t>(std::max(0, rows - screen_rows()));
}

// Scrolls until the last row is on the screen; the key that stopped it. A
// tall picture's window follows the display start before each row, as it
// does for the keys.
int scroll_to_the_end(picture_view& view, int16_t& top_offset, int32_t line_count)
{
    for (;;) {
        follow_display_start(view, top_offset);
        set_display_start(static_cast<uint16_t>(top_offset));
        if (top_row(view.page, top_offset) >= last_top_row(view, line_count)) return NO_KEY;
        int key = rise_one_row(view.page, top_offset);
        if (key != NO_KEY) return key;
    }
}

preview_end answer(int key)
{
    if (key == KEY_ESC) return preview_end::walk_ended;
    if (key == KEY_ENTER || key == ' ') return preview_end::next_picture;
    return preview_end::handed_over;
}

}  // namespace

preview_end run_preview(picture_view& view, int16_t& top_offset, int32_t line_count, int& key)
{
    top_offset = 0;
    set_display_start(0);
    key = rest(view.page, PREVIEW_REST_FRAMES);
    if (key == NO_KEY && top_row(view.page, top_offset) < last_top_row(view, line_count)) {
        key = scroll_to_the_end(view, top_offset, line_count);
        if (key == NO_KEY) key = rest(view.page, PREVIEW_REST_FRAMES);
    }
    return key == NO_KEY ? preview_end::next_picture : answer(key);
}
