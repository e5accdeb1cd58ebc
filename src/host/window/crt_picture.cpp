#include "host/window/crt_picture.h"

#include <algorithm>
#include <cstring>

#include "pixels/palette.h"

namespace {

constexpr uint8_t BLINK_BIT = 0x80;
constexpr uint8_t FOREGROUND_MASK = 0x0F;

// The BIOS's normal cursor: two scan lines near the foot of the cell (lines
// 13-14 of 16, 6-7 of 8).
struct cursor_lines {
    int first, last;
};
cursor_lines normal_cursor(int cell_height)
{
    constexpr int TALL_CELL = CELL_HEIGHT_80X25;
    constexpr cursor_lines TALL{13, 14}, SHORT{6, 7};
    return cell_height >= TALL_CELL ? TALL : SHORT;
}

// Rows a preset row scan of a cell or more moves the picture up. The program
// writes up to 15 also in 80x50, where a cell has 8 scan lines; the window
// shows such a value as the same number of scan lines up, so that a smooth
// step there still moves the picture by one line.
int rows_moved(const Display& display) { return display.preset_row_scan / display.cell_height; }

// The console's cursor stands in the screen's first 80 x rows cells, where
// the console writes; rows further apart in memory carry it along.
void place_cursor(const Display& display, int top_cell, crt_picture& picture)
{
    int offset = (display.cursor_row - 1) * FRAME_COLUMNS + (display.cursor_column - 1) - top_cell;
    int row_cells = std::max(display.row_cells, 1);
    picture.cursor_shown = display.cursor_shape != 0 && offset >= 0 &&
                           offset < (picture.rows + 1) * row_cells &&
                           offset % row_cells < FRAME_COLUMNS;
    picture.cursor_row = offset >= 0 ? offset / row_cells : 0;
    picture.cursor_column = offset >= 0 ? offset % row_cells : 0;
}

std::shared_ptr<const vga_font> loaded_font(const Display& display, int set, int height)
{
    if (display.font[set] == nullptr) return nullptr;
    auto font = std::make_shared<vga_font>();
    font_from_glyphs(display.font[set], FONT_GLYPHS, height, DISPLAY_GLYPH_BYTES, *font);
    return font;
}

void take_card_output(const Display& display, crt_picture& picture)
{
    picture.dots = display.dots == NARROW_CELL_DOTS ? NARROW_CELL_DOTS : WIDE_CELL_DOTS;
    picture.line_graphics = display.line_graphics;
    picture.pel_panning = std::clamp(display.pel_panning, 0, picture.dots);
    picture.columns = picture.pel_panning > 0 ? FRAME_COLUMNS + 1 : FRAME_COLUMNS;
    std::copy(display.colours.begin(), display.colours.end(), picture.colours);
    picture.fonts[0] = loaded_font(display, 0, picture.cell_height);
    picture.fonts[1] = display.has_two_character_sets()
                           ? loaded_font(display, 1, picture.cell_height)
                           : picture.fonts[0];
    picture.card_changes = display.card_changes;
}

const vga_font& font_or(const std::shared_ptr<const vga_font>& font, const vga_font& rom_font)
{
    return font ? *font : rom_font;
}

// Two character sets as the one font of 512 glyphs the pixels draw: the set
// of attribute bit 3 clear, then the set of bit 3 set.
void join_sets(const vga_font& clear, const vga_font& set, vga_font& joined)
{
    joined.height = clear.height;
    joined.glyphs = FONT_MAX_GLYPHS;
    std::memcpy(joined.rows, clear.rows, sizeof clear.rows[0] * FONT_GLYPHS);
    std::memcpy(joined.rows[FONT_GLYPHS], set.rows, sizeof set.rows[0] * FONT_GLYPHS);
}

}  // namespace

bool crt_picture::operator==(const crt_picture& other) const
{
    return display_start == other.display_start && rows == other.rows &&
           cell_height == other.cell_height && scan_offset == other.scan_offset &&
           blink_enabled == other.blink_enabled && cursor_shown == other.cursor_shown &&
           cursor_row == other.cursor_row && cursor_column == other.cursor_column &&
           dots == other.dots && line_graphics == other.line_graphics &&
           pel_panning == other.pel_panning && card_changes == other.card_changes &&
           std::equal(colours, colours + DISPLAY_COLOURS, other.colours) && cells == other.cells;
}

crt_picture capture_picture(const Display& display)
{
    crt_picture picture;
    picture.display_start = display.display_start;
    picture.rows = display.rows;
    picture.cell_height = display.cell_height > 0 ? display.cell_height : 16;
    int moved = rows_moved(display);
    picture.scan_offset = display.preset_row_scan % picture.cell_height;
    picture.blink_enabled = display.blink_enabled;
    take_card_output(display, picture);
    // The row below the screen is read too: a preset row scan shows its top.
    picture.cells.resize(static_cast<size_t>(picture.rows + 1) * picture.columns *
                         FRAME_CELL_BYTES);
    uint8_t* cell = picture.cells.data();
    for (int row = 0; row <= picture.rows; ++row)
        for (int column = 0; column < picture.columns; ++column) {
            *cell++ = display.character_at(row + moved, column);
            *cell++ = display.attribute_at(row + moved, column);
        }
    place_cursor(display, display.display_start + moved * display.row_cells, picture);
    return picture;
}

bool shows_blinking_cells(const crt_picture& picture)
{
    if (!picture.blink_enabled) return false;
    int rows = picture.scan_offset > 0 ? picture.rows + 1 : picture.rows;
    for (int cell = 0; cell < rows * picture.columns; ++cell)
        if (picture.cells[cell * FRAME_CELL_BYTES + 1] & BLINK_BIT) return true;
    return false;
}

void take_card_drawing(const crt_picture& picture, frame_request& request)
{
    request.dots = picture.dots;
    request.line_graphics = picture.line_graphics;
    // The card passes attribute bit 3 to the palette also with two sets.
    request.eight_colours_with_two_sets = false;
    request.blink_enabled = picture.blink_enabled;
}

const vga_font& picture_font(const crt_picture& picture, const vga_font& rom_font,
                             std::unique_ptr<vga_font>& joined)
{
    const vga_font& clear = font_or(picture.fonts[0], rom_font);
    if (picture.fonts[1] == picture.fonts[0]) return clear;
    if (!joined) joined = std::make_unique<vga_font>();
    join_sets(clear, font_or(picture.fonts[1], rom_font), *joined);
    return *joined;
}

void picture_colours(const crt_picture& picture, uint8_t (&rgb)[DISPLAY_COLOURS][3])
{
    colour_rows(picture.colours, rgb);
}

bool RomFonts::load(std::string& problem)
{
    return load_vga_font(FONT_HEIGHT_25_ROWS, tall_, problem) &&
           load_vga_font(FONT_HEIGHT_50_ROWS, short_, problem);
}

const vga_font& RomFonts::for_height(int cell_height) const
{
    if (cell_height == FONT_HEIGHT_EGA) {
        if (!ega_) {
            ega_ = std::make_unique<vga_font>();
            std::string problem;
            if (!load_vga_font(FONT_HEIGHT_EGA, *ega_, problem)) *ega_ = tall_;
        }
        return *ega_;
    }
    return cell_height <= FONT_HEIGHT_50_ROWS ? short_ : tall_;
}

void paint_crt_picture(const crt_picture& picture, const vga_font& rom_font, bool characters_on,
                       bool cursor_on, uint8_t* pixels)
{
    std::unique_ptr<vga_font> joined;
    const vga_font* font = &picture_font(picture, rom_font, joined);
    frame_request request;
    request.cells = picture.cells.data();
    request.columns = picture.columns;
    request.rows = picture.rows;
    request.scan_offset = picture.scan_offset;
    take_card_drawing(picture, request);
    request.blink_visible = characters_on;
    size_t width = static_cast<size_t>(picture.width());
    if (picture.columns == FRAME_COLUMNS) {
        paint_frame(request, *font, pixels);
    } else {
        // The panned picture: drawn a column wider, then cut at the panning.
        std::vector<uint8_t> wide(frame_bytes(request, *font));
        paint_frame(request, *font, wide.data());
        size_t wide_width = frame_width(picture.dots, picture.columns);
        for (int y = 0; y < picture.height(); ++y)
            std::memcpy(pixels + y * width, wide.data() + y * wide_width + picture.pel_panning,
                        width);
    }
    if (!picture.cursor_shown || !cursor_on) return;
    // The cursor takes the foreground colour of its cell, across all its dots.
    uint8_t attribute =
        picture.cells[(picture.cursor_row * picture.columns + picture.cursor_column) *
                          FRAME_CELL_BYTES +
                      1];
    cursor_lines lines = normal_cursor(picture.cell_height);
    for (int line = lines.first; line <= lines.last; ++line) {
        int y = picture.cursor_row * picture.cell_height + line - picture.scan_offset;
        if (y < 0 || y >= picture.height()) continue;
        int left = picture.cursor_column * picture.dots - picture.pel_panning;
        for (int x = std::max(left, 0); x < std::min(left + picture.dots, picture.width()); ++x)
            pixels[static_cast<size_t>(y) * width + x] = attribute & FOREGROUND_MASK;
    }
}
