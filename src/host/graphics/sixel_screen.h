// The card's frames as sixel images: the whole visible frame each time it
// changes, at the corner of a cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/graphics/pixel_layout.h"
#include "host/window/crt_picture.h"
#include "pixels/font.h"

class SixelScreen {
public:
    void reset(const PixelLayout& layout);
    // The bytes that show `picture`; empty when it is shown already.
    std::string show(const crt_picture& picture, bool characters_on, const vga_font& font);

private:
    PixelLayout layout_;
    bool have_last_ = false;
    crt_picture last_;
    bool last_characters_on_ = true;
    std::vector<uint8_t> pixels_;
};
