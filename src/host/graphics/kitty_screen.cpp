/*
 * Turns card frames into kitty graphics commands. show() returns nothing for a frame equal to the
 * last one. Otherwise choose_strip looks for a strip, a tall image of consecutive memory rows,
 * that holds the visible rows. When that strip is current, the view has scrolled, or nothing is
 * placed yet, the strip is resent if needed and then placed at an offset. Otherwise the visible
 * picture alone goes out as FRAME_IMAGE_ID. reset() must follow every layout change, since sent
 * images carry the scale.
 */
#include "host/graphics/kitty_screen.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/graphics/scaled_png.h"
#include "pixels/frame.h"
#include "pixels/kitty.h"

namespace {

// Id 1 is the frame image. Strip index k takes two ids, 2 + 2k for the on phase and 3 + 2k for the
// off phase, so strip 3 in its off phase is image 9.
constexpr uint32_t FIRST_STRIP_ID = 2;
constexpr int PHASES = 2;  // a strip with blinking cells is kept in both blink phases
constexpr uint8_t BLINK_BIT = 0x80;

// The attribute is byte 1 of each cell, and bit 7 marks it blinking.
bool has_blinking_cells(const uint8_t* cells, size_t bytes)
{
    for (size_t index = 1; index < bytes; index += FRAME_CELL_BYTES)
        if (cells[index] & BLINK_BIT) return true;
    return false;
}

// Row and column count from 1.
std::string cursor_to(int row, int column)
{
    return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

}  // namespace

// Forgets every strip and the placement, so the next show() sends everything again and never
// returns empty.
void KittyScreen::reset(const PixelLayout& layout)
{
    layout_ = layout;
    strips_.clear();
    placed_image_ = 0;
    placed_y_ = -1;
    have_last_ = false;
}

// The strip that holds every row the frame reads (the screen and the row
// below it), strips starting a screen apart from the end of the one before.
KittyScreen::StripChoice KittyScreen::choose_strip(const PixelFrame& frame) const
{
    const crt_picture& picture = frame.picture;
    StripChoice choice;
    // Strips hold rows of 80 cells from a row's start: a row length of
    // another count or a panned picture is sent a frame at a time.
    if (picture.cursor_shown || frame.top_cell % FRAME_COLUMNS != 0 ||
        frame.row_cells != FRAME_COLUMNS || picture.pel_panning != 0)
        return choice;
    // With cell height 16 at scale 2, a strip holds 4000 / 32 = 125 rows. A 25-row screen needs
    // 26, so step is 99. Strip k then starts at row 99k and overlaps the next by 26 rows, so any
    // 26-row window from top_row fits inside strip top_row / 99. For top_row 98: 98 + 26 = 124,
    // within 125.
    int strip_rows = STRIP_LINE_LIMIT / (picture.cell_height * layout_.scale);
    int needed = picture.rows + 1;
    int step = strip_rows - needed;
    // When the screen and the row below it fill a strip or more, no strip is used.
    if (step <= 0) return choice;
    int memory_rows = static_cast<int>(frame.memory.size() / FRAME_ROW_BYTES);
    int top_row = frame.top_cell / FRAME_COLUMNS;
    int index = top_row / step;
    int first_row = index * step;
    // The last strip is cut at the end of memory, and a window that runs past that end gets no
    // strip.
    int rows = std::min(strip_rows, memory_rows - first_row);
    if (top_row + needed > first_row + rows) return choice;
    choice.index = index;
    choice.first_row = first_row;
    choice.rows = rows;
    return choice;
}

// Current only if the strip was sent with the same cell height, blink setting, phase and
// card_changes count, from the same memory bytes.
bool KittyScreen::strip_current(const Strip& strip, const PixelFrame& frame,
                                const StripChoice& choice, bool characters_on) const
{
    const uint8_t* cells = frame.memory.data() + static_cast<size_t>(choice.first_row) * FRAME_ROW_BYTES;
    size_t bytes = static_cast<size_t>(choice.rows) * FRAME_ROW_BYTES;
    return strip.sent && strip.cell_height == frame.picture.cell_height &&
           strip.blink_enabled == frame.picture.blink_enabled &&
           strip.characters_on == characters_on &&
           strip.card_changes == frame.picture.card_changes && strip.cells.size() == bytes &&
           std::memcmp(strip.cells.data(), cells, bytes) == 0;
}

void KittyScreen::send_strip(const PixelFrame& frame, const StripChoice& choice,
                             bool characters_on, const vga_font& font, uint32_t image_id,
                             std::string& out)
{
    const uint8_t* cells = frame.memory.data() + static_cast<size_t>(choice.first_row) * FRAME_ROW_BYTES;
    frame_request request;
    request.cells = cells;
    request.rows = choice.rows;
    take_card_drawing(frame.picture, request);
    request.blink_visible = characters_on;
    std::unique_ptr<vga_font> joined;
    // `joined` keeps alive any font picture_font builds, for as long as card_font is used.
    const vga_font& card_font = picture_font(frame.picture, font, joined);
    std::vector<uint8_t> pixels(frame_bytes(request, card_font));
    paint_frame(request, card_font, pixels.data());
    std::vector<uint8_t> png;
    std::string problem;
    png_colours colours;
    picture_colours(frame.picture, colours.rgb);
    // The view is unscaled; encode_scaled_png multiplies both sides by the scale.
    indexed_view view{pixels.data(), frame.picture.width(), choice.rows * card_font.height};
    // On a failed encode nothing is sent and the strip stays unmarked, so it is tried again later;
    // the problem text is dropped.
    if (!encode_scaled_png(view, layout_.scale, png, problem, &colours)) return;
    kitty_transmit_png(image_id, png, out);
    // show() has already sized strips_ to hold this id.
    Strip& strip = strips_[image_id - FIRST_STRIP_ID];
    strip.sent = true;
    strip.cell_height = frame.picture.cell_height;
    strip.blink_enabled = frame.picture.blink_enabled;
    strip.characters_on = characters_on;
    strip.card_changes = frame.picture.card_changes;
    // The copy is what strip_current compares against.
    strip.cells.assign(cells, cells + static_cast<size_t>(choice.rows) * FRAME_ROW_BYTES);
    // A new image of the placed id takes its placement with it.
    if (placed_image_ == image_id) placed_image_ = 0;
}

void KittyScreen::send_frame(const PixelFrame& frame, bool characters_on, const vga_font& font,
                             std::string& out)
{
    const crt_picture& picture = frame.picture;
    // The buffer is reused from frame to frame; only the visible picture is painted.
    frame_pixels_.resize(static_cast<size_t>(picture.width()) * picture.height());
    paint_crt_picture(picture, font, characters_on, true, frame_pixels_.data());
    std::vector<uint8_t> png;
    std::string problem;
    png_colours colours;
    picture_colours(picture, colours.rgb);
    indexed_view view{frame_pixels_.data(), picture.width(), picture.height()};
    if (!encode_scaled_png(view, layout_.scale, png, problem, &colours)) return;
    kitty_transmit_png(FRAME_IMAGE_ID, png, out);
    // A retransmitted frame image has lost its placement, so place() must not skip it as already
    // shown.
    if (placed_image_ == FRAME_IMAGE_ID) placed_image_ = 0;
    place(FRAME_IMAGE_ID, 0, out);
}

void KittyScreen::place(uint32_t image_id, int source_y, std::string& out)
{
    // Only one placement is kept on screen; the same image at the same offset is not placed again.
    if (image_id == placed_image_ && source_y == placed_y_) return;
    // Another image's placement would stay on the screen under the new one.
    if (placed_image_ != 0 && placed_image_ != image_id)
        kitty_remove_placement(placed_image_, 1, out);
    kitty_placement placement;
    placement.image_id = image_id;
    placement.source_y = source_y;
    placement.source_width = layout_.shown_width;
    placement.source_height = layout_.shown_height;
    placement.cell_x_offset = layout_.x_offset;
    placement.cell_y_offset = layout_.y_offset;
    // The placement goes at the cursor, shifted by the layout's dot offsets.
    out += cursor_to(layout_.row, layout_.column);
    kitty_place(placement, out);
    placed_image_ = image_id;
    placed_y_ = source_y;
}

std::string KittyScreen::show(const PixelFrame& frame, bool characters_on, const vga_font& font)
{
    const crt_picture& picture = frame.picture;
    std::string out;
    // The phase matters only where a cell blinks.
    size_t shown_bytes = static_cast<size_t>(picture.rows + 1) * FRAME_ROW_BYTES;
    if (!picture.blink_enabled || !has_blinking_cells(picture.cells.data(), shown_bytes))
        characters_on = true;
    if (have_last_ && picture == last_ && characters_on == last_characters_on_) return out;
    // A change of display start or scan offset counts as a scroll.
    bool scrolled = have_last_ && (picture.display_start != last_.display_start ||
                                   picture.scan_offset != last_.scan_offset);
    have_last_ = true;
    last_ = picture;
    last_characters_on_ = characters_on;

    StripChoice choice = choose_strip(frame);
    if (choice.index >= 0) {
        const uint8_t* cells =
            frame.memory.data() + static_cast<size_t>(choice.first_row) * FRAME_ROW_BYTES;
        bool blinks = picture.blink_enabled &&
                      has_blinking_cells(cells, static_cast<size_t>(choice.rows) * FRAME_ROW_BYTES);
        bool strip_phase = blinks ? characters_on : true;
        auto image_id = static_cast<uint32_t>(FIRST_STRIP_ID + choice.index * PHASES + (strip_phase ? 0 : 1));
        if (strips_.size() <= image_id - FIRST_STRIP_ID) strips_.resize(image_id - FIRST_STRIP_ID + 1);
        bool current = strip_current(strips_[image_id - FIRST_STRIP_ID], frame, choice, strip_phase);
        // A change in place is sent as a frame: a strip costs more. A
        // scroll (or the first frame) needs the strip, so it is brought up
        // to date first.
        if (current || scrolled || placed_image_ == 0) {
            if (!current) send_strip(frame, choice, strip_phase, font, image_id, out);
            int top_row = frame.top_cell / FRAME_COLUMNS;
            // Scaled lines from the strip's top to the visible top, fine scroll included: top_row
            // 110, first_row 99, cell height 16, scan offset 4 and scale 2 give (11 × 16 + 4) × 2
            // = 360.
            int source_y = ((top_row - choice.first_row) * picture.cell_height + picture.scan_offset) *
                           layout_.scale;
            place(image_id, source_y, out);
            return out;
        }
    }
    // Used when no strip fits, or when a strip is stale without a scroll.
    send_frame(frame, characters_on, font, out);
    return out;
}
