// The card's frames through kitty's graphics protocol. The text memory is
// sent once as tall images (strips), and a scroll is then one placement of a
// frame-sized rectangle of a strip a frame: a few dozen bytes. Any other
// change (a panel, a blink phase, a dialogue's cursor) is sent as a frame of
// its own; the strips it touches are sent again at the next scroll.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/graphics/pixel_frame.h"
#include "host/graphics/pixel_layout.h"
#include "pixels/font.h"

// kitty takes no image over 10000 dots high; strips stay well under it.
constexpr int STRIP_LINE_LIMIT = 4000;

class KittyScreen {
public:
    // Starts again with nothing sent, the frame laid out as `layout` says.
    void reset(const PixelLayout& layout);
    // The bytes that show `frame` (blinking cells in the phase
    // `characters_on`); empty when it is shown already.
    std::string show(const PixelFrame& frame, bool characters_on, const vga_font& font);

    // The strip image last placed, or 0 (the frame image is FRAME_IMAGE_ID).
    uint32_t placed_image() const { return placed_image_; }
    static constexpr uint32_t FRAME_IMAGE_ID = 1;

private:
    struct Strip {
        bool sent = false;
        int cell_height = 0;
        bool blink_enabled = true;
        bool characters_on = true;
        uint32_t card_changes = 0;  // the palette, fonts and dots it was drawn in
        std::vector<uint8_t> cells;  // the memory it was drawn from
    };
    struct StripChoice {
        int index = -1;  // none: the frame cannot be shown from a strip
        int first_row = 0;
        int rows = 0;
    };
    StripChoice choose_strip(const PixelFrame& frame) const;
    bool strip_current(const Strip& strip, const PixelFrame& frame, const StripChoice& choice,
                       bool characters_on) const;
    void send_strip(const PixelFrame& frame, const StripChoice& choice, bool characters_on,
                    const vga_font& font, uint32_t image_id, std::string& out);
    void send_frame(const PixelFrame& frame, bool characters_on, const vga_font& font,
                    std::string& out);
    void place(uint32_t image_id, int source_y, std::string& out);

    PixelLayout layout_;
    std::vector<Strip> strips_;  // by image id - first strip id
    uint32_t placed_image_ = 0;
    int placed_y_ = -1;
    bool have_last_ = false;
    crt_picture last_;
    bool last_characters_on_ = true;
    std::vector<uint8_t> frame_pixels_;
};
