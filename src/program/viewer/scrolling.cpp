// Scrolling never redraws the picture: it moves the VGA's display start over
// the page already in text memory. A one-row move is made smooth by stepping
// the preset row scan, one scan line per retrace (Cheap) or per delay (Good).
#include "program/viewer/scrolling.h"

#include <algorithm>

#include "console/console.h"
#include "console/vga.h"
#include "program/config/config.h"
#include "program/viewer/viewer.h"

namespace {

// The preset row scan values a smooth move passes through: 1 to 15 scan
// lines inside a 16-line character cell.
constexpr int FIRST_SCAN_LINE = 1;
constexpr int LAST_SCAN_LINE = 15;
constexpr int SCAN_LINES_PER_CELL = CELL_HEIGHT_80X25;
constexpr uint8_t ROWS_ALIGNED = 0;

constexpr int16_t PAGE_STEP_ROWS = 10;
constexpr int16_t PAGE_STEP_CELLS = PAGE_STEP_ROWS * ROW_CELLS;

// The interpreter counts rows its cursor reached past the page; scrolling
// beyond the page would show cells that hold no picture and let the panels
// store outside it, so the bounds never count more rows than the page has.
int16_t bounded_line_count(int16_t line_count) { return std::min<int16_t>(line_count, PAGE_ROWS); }

int16_t top_row(int16_t top_offset) { return static_cast<int16_t>(top_offset / ROW_CELLS); }

// A step of 0 would never leave the loops below, and any step past 15
// already shows the single position that 15 shows.
int cheap_step() { return std::clamp<int>(scroll_speed, CHEAP_SMALLEST_STEP, CHEAP_LARGEST_STEP); }

void select_preset_row_scan() { port_out(CRTC_INDEX_PORT, CRTC_PRESET_ROW_SCAN); }
void write_preset_row_scan(int scan_line)
{
    port_out(CRTC_DATA_PORT, static_cast<uint8_t>(scan_line));
}

// The new display start is left for the key loop's next pass, which writes
// it right after the preset row scan is back on whole rows.
void cheap_rise()
{
    select_preset_row_scan();
    for (int k = FIRST_SCAN_LINE; k < SCAN_LINES_PER_CELL; k += cheap_step()) {
        wait_retrace();
        write_preset_row_scan(k);
    }
    wait_retrace();
    write_preset_row_scan(ROWS_ALIGNED);
}

void good_rise()
{
    wait_retrace();
    select_preset_row_scan();
    for (int k = FIRST_SCAN_LINE; k <= LAST_SCAN_LINE; ++k) {
        write_preset_row_scan(k);
        delay_ms(scroll_speed);
    }
    write_preset_row_scan(ROWS_ALIGNED);
}

// Going up the display start moves back a row at once, held one scan line
// lower by a preset row scan of 15, which then counts down to 0.
void show_row_above(int16_t top_offset)
{
    wait_retrace();
    set_display_start(static_cast<uint16_t>(top_offset));
    select_preset_row_scan();
    write_preset_row_scan(LAST_SCAN_LINE);
}

void cheap_sink(int16_t top_offset)
{
    show_row_above(top_offset);
    int written = LAST_SCAN_LINE;
    for (int k = FIRST_SCAN_LINE; k < SCAN_LINES_PER_CELL; k += cheap_step()) {
        wait_retrace();
        written = LAST_SCAN_LINE - k;
        write_preset_row_scan(written);
    }
    if (written != ROWS_ALIGNED) {
        wait_retrace();
        write_preset_row_scan(ROWS_ALIGNED);
    }
}

void good_sink(int16_t top_offset)
{
    show_row_above(top_offset);
    for (int k = 0; k <= LAST_SCAN_LINE; ++k) {
        delay_ms(scroll_speed);
        write_preset_row_scan(LAST_SCAN_LINE - k);
    }
}

// Good's speed is a delay, so there "+" slows the scroll down, whatever the
// help panel calls it; in Cheap it is the step, and "+" is faster.
void change_speed(int change)
{
    if (viewer_config.vga_type == VGA_GOOD) {
        scroll_speed = static_cast<uint16_t>(
            std::clamp<int>(scroll_speed + change, GOOD_SHORTEST_DELAY, GOOD_LONGEST_DELAY));
    } else if (viewer_config.vga_type == VGA_CHEAP) {
        scroll_speed = static_cast<uint16_t>(
            std::clamp<int>(scroll_speed + change, CHEAP_SMALLEST_STEP, CHEAP_LARGEST_STEP));
    }
}

bool smooth_method_known()
{
    uint8_t method = viewer_config.vga_type;
    return method == VGA_NONE || method == VGA_CHEAP || method == VGA_GOOD;
}

}  // namespace

void scroll_down(int16_t& top_offset, int16_t line_count)
{
    if (top_row(top_offset) + ROWS_80X25 >= bounded_line_count(line_count)) return;
    if (!smooth_method_known()) return;
    top_offset = static_cast<int16_t>(top_offset + ROW_CELLS);
    if (viewer_config.vga_type == VGA_CHEAP) cheap_rise();
    if (viewer_config.vga_type == VGA_GOOD) good_rise();
}

void scroll_up(int16_t& top_offset)
{
    if (top_offset - ROW_CELLS < 0) return;
    if (!smooth_method_known()) return;
    top_offset = static_cast<int16_t>(top_offset - ROW_CELLS);
    if (viewer_config.vga_type == VGA_CHEAP) cheap_sink(top_offset);
    if (viewer_config.vga_type == VGA_GOOD) good_sink(top_offset);
}

void page_down(int16_t& top_offset, int16_t line_count)
{
    int16_t rows = bounded_line_count(line_count);
    if (top_row(top_offset) + ROWS_80X25 + PAGE_STEP_ROWS < rows) {
        top_offset = static_cast<int16_t>(top_offset + PAGE_STEP_CELLS);
        return;
    }
    last_screen(top_offset, line_count);
}

void first_screen(int16_t& top_offset) { top_offset = 0; }

// The last screenful, or the top when the picture is shorter than one.
void last_screen(int16_t& top_offset, int16_t line_count)
{
    int16_t rows = bounded_line_count(line_count);
    top_offset = static_cast<int16_t>(std::max(0, (rows - ROWS_80X25) * ROW_CELLS));
}

void page_up(int16_t& top_offset)
{
    top_offset = static_cast<int16_t>(std::max(0, top_offset - PAGE_STEP_CELLS));
}

void speed_up() { change_speed(+1); }
void slow_down() { change_speed(-1); }

uint16_t start_scroll_speed(uint8_t vga_type)
{
    if (vga_type == VGA_GOOD) return GOOD_SCROLL_SPEED;
    if (vga_type == VGA_CHEAP) return CHEAP_SCROLL_SPEED;
    return 0;
}

// A damaged setting, neither of the three, goes on to Good.
void cycle_scroll_method()
{
    uint8_t method = viewer_config.vga_type;
    viewer_config.vga_type = method == VGA_GOOD    ? VGA_CHEAP
                             : method == VGA_CHEAP ? VGA_NONE
                                                   : VGA_GOOD;
    scroll_speed = start_scroll_speed(viewer_config.vga_type);
}

void toggle_row_count()
{
    fifty_line_mode = static_cast<uint8_t>(1 - fifty_line_mode);
    set_picture_mode();
}

void print_vga_type() { standard_output_print("%d", viewer_config.vga_type); }
