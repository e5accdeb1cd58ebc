// Scrolling never redraws the picture: it moves the VGA's display start over
// the page already in text memory. A one-row move is made smooth by stepping
// the preset row scan, one scan line per retrace (Cheap) or per delay (Good).
#include "program/viewer/scrolling.h"

#include <algorithm>

#include "console/console.h"
#include "console/vga.h"
#include "console/video_bios.h"
#include "program/config/config.h"
#include "program/viewer/viewer_state.h"

namespace {

// The preset row scan values a smooth move passes through: 1 to 15 scan
// lines inside a 16-line character cell.
constexpr int SCAN_LINES_PER_CELL = CELL_HEIGHT_80X25;
constexpr int FIRST_STEP = 1;
constexpr int ALIGNED = 0;

constexpr int16_t PAGE_STEP_ROWS = 10;

// The interpreter counts rows its cursor reached past the page; scrolling
// beyond the page would show cells that hold no picture and let the panels
// store outside it, so the bounds never count more rows than the page has.
int16_t bounded_line_count(const page_layout& page, int16_t line_count)
{
    return static_cast<int16_t>(std::min<int32_t>(line_count, page.rows));
}

int16_t page_place(const page_layout& page, int row, int column)
{
    return static_cast<int16_t>(row * page.row_cells + column);
}

// A step of 0 would never leave the loops below, and any step past 15
// already shows the single position that 15 shows.
int cheap_step() { return std::clamp<int>(scroll_speed, CHEAP_SMALLEST_STEP, CHEAP_LARGEST_STEP); }

// What a smooth move steps through between two whole cells: the preset row
// scan through a cell's scan lines going down and up, the pel panning
// through a character's dots going sideways.
struct fine_scroll {
    void (*select)();
    void (*write)(int position);
    int positions;  // a cell's scan lines or dots
};

void select_preset_row_scan() { port_out(CRTC_INDEX_PORT, CRTC_PRESET_ROW_SCAN); }
void write_preset_row_scan(int scan_line)
{
    port_out(CRTC_DATA_PORT, static_cast<uint8_t>(scan_line));
}
// The panning register is reached through the attribute controller, which
// takes its index with every value.
void select_pel_panning() {}

fine_scroll scan_lines()
{
    return {select_preset_row_scan, write_preset_row_scan, SCAN_LINES_PER_CELL};
}
fine_scroll dots_across() { return {select_pel_panning, set_pel_panning, character_dots()}; }

// The new display start is left for the key loop's next pass, which writes
// it right after the fine register is back on whole cells.
void cheap_rise(const fine_scroll& fine)
{
    fine.select();
    for (int k = FIRST_STEP; k < fine.positions; k += cheap_step()) {
        wait_retrace();
        fine.write(k);
    }
    wait_retrace();
    fine.write(ALIGNED);
}

void good_rise(const fine_scroll& fine)
{
    wait_retrace();
    fine.select();
    for (int k = FIRST_STEP; k < fine.positions; ++k) {
        fine.write(k);
        delay_ms(scroll_speed);
    }
    fine.write(ALIGNED);
}

// Going back the display start moves back a cell at once, held one scan
// line lower (one dot further right) by the fine register's last position,
// which then counts down to 0.
void show_cell_before(int16_t top_offset, const fine_scroll& fine)
{
    wait_retrace();
    set_display_start(static_cast<uint16_t>(top_offset));
    fine.select();
    fine.write(fine.positions - 1);
}

void cheap_sink(int16_t top_offset, const fine_scroll& fine)
{
    show_cell_before(top_offset, fine);
    const int last = fine.positions - 1;
    int written = last;
    for (int k = FIRST_STEP; k < fine.positions; k += cheap_step()) {
        wait_retrace();
        written = last - k;
        fine.write(written);
    }
    if (written != ALIGNED) {
        wait_retrace();
        fine.write(ALIGNED);
    }
}

void good_sink(int16_t top_offset, const fine_scroll& fine)
{
    show_cell_before(top_offset, fine);
    for (int k = 0; k < fine.positions; ++k) {
        delay_ms(scroll_speed);
        fine.write(fine.positions - 1 - k);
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

// A move by `cells` further into the page (a row down, a column right): at
// once in None, smoothly through the fine register in Cheap and Good.
void move_on(int16_t& top_offset, int cells, fine_scroll (*fine)())
{
    if (!smooth_method_known()) return;
    top_offset = static_cast<int16_t>(top_offset + cells);
    if (viewer_config.vga_type == VGA_CHEAP) cheap_rise(fine());
    if (viewer_config.vga_type == VGA_GOOD) good_rise(fine());
}

void move_back(int16_t& top_offset, int cells, fine_scroll (*fine)())
{
    if (!smooth_method_known()) return;
    top_offset = static_cast<int16_t>(top_offset - cells);
    if (viewer_config.vga_type == VGA_CHEAP) cheap_sink(top_offset, fine());
    if (viewer_config.vga_type == VGA_GOOD) good_sink(top_offset, fine());
}

}  // namespace

void scroll_down(const page_layout& page, int16_t& top_offset, int16_t line_count)
{
    if (top_row(page, top_offset) + ROWS_80X25 >= bounded_line_count(page, line_count)) return;
    move_on(top_offset, page.row_cells, scan_lines);
}

void scroll_up(const page_layout& page, int16_t& top_offset)
{
    if (top_row(page, top_offset) == 0) return;
    move_back(top_offset, page.row_cells, scan_lines);
}

void pan_right(const page_layout& page, int16_t& top_offset)
{
    if (left_column(page, top_offset) + SCREEN_COLUMNS >= page.columns) return;
    move_on(top_offset, 1, dots_across);
}

void pan_left(const page_layout& page, int16_t& top_offset)
{
    if (left_column(page, top_offset) == 0) return;
    move_back(top_offset, 1, dots_across);
}

void page_down(const page_layout& page, int16_t& top_offset, int16_t line_count)
{
    int16_t rows = bounded_line_count(page, line_count);
    if (top_row(page, top_offset) + ROWS_80X25 + PAGE_STEP_ROWS < rows) {
        top_offset = static_cast<int16_t>(top_offset + PAGE_STEP_ROWS * page.row_cells);
        return;
    }
    last_screen(page, top_offset, line_count);
}

void first_screen(const page_layout& page, int16_t& top_offset)
{
    top_offset = left_column(page, top_offset);
}

// The last screenful, or the top when the picture is shorter than one.
void last_screen(const page_layout& page, int16_t& top_offset, int16_t line_count)
{
    int16_t rows = bounded_line_count(page, line_count);
    top_offset = page_place(page, std::max(0, rows - ROWS_80X25), left_column(page, top_offset));
}

void page_up(const page_layout& page, int16_t& top_offset)
{
    top_offset = page_place(page, std::max(0, top_row(page, top_offset) - PAGE_STEP_ROWS),
                            left_column(page, top_offset));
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

int read_folded_key(const page_layout& page)
{
    int key = read_key();
    if (key == KEY_EXTENDED) {
        key = read_key();
        if (page_is_wide(page) && key == SCAN_LEFT) return KEY_PAN_LEFT;
        if (page_is_wide(page) && key == SCAN_RIGHT) return KEY_PAN_RIGHT;
    }
    return static_cast<uint8_t>(upper_case(key));
}

int typed_key(const page_layout& page) { return key_pressed() ? read_folded_key(page) : NO_KEY; }
