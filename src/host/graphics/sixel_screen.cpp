/*
 * Draws the card's picture as a sixel image at a fixed cell, and sends nothing for a picture that
 * is already shown. reset takes the layout and forgets the last picture. show paints into a reused
 * buffer, packs the visible left part of it and puts a cursor move in front of the image.
 */
#include "host/graphics/sixel_screen.h"

#include <algorithm>

#include "pixels/palette.h"
#include "pixels/sixel.h"

void SixelScreen::reset(const PixelLayout& layout)
{
    layout_ = layout;
    have_last_ = false;
}

std::string SixelScreen::show(const crt_picture& picture, bool characters_on, const vga_font& font)
{
    // With no blinking cell the phase cannot change what is painted, so a flip of the phase alone
    // does not count as a change.
    if (!shows_blinking_cells(picture)) characters_on = true;
    std::string out;
    if (have_last_ && picture == last_ && characters_on == last_characters_on_) return out;
    have_last_ = true;
    last_ = picture;
    last_characters_on_ = characters_on;
    const int width = picture.width();
    pixels_.resize(static_cast<size_t>(width) * picture.height());
    paint_crt_picture(picture, font, characters_on, true, pixels_.data());
    indexed_view view{pixels_.data(), layout_.shown_width / layout_.scale,
                      layout_.shown_height / layout_.scale};
    // A frame narrower than the picture is its left part: lines keep their stride.
    if (view.width < width) {
        for (int line = 1; line < view.height; ++line)
            std::copy_n(pixels_.data() + static_cast<size_t>(line) * width, view.width,
                        pixels_.data() + static_cast<size_t>(line) * view.width);
    }
    out = "\x1b[" + std::to_string(layout_.row) + ';' + std::to_string(layout_.column) + 'H';
    palette_colours colours;
    picture_colours(picture, colours);
    encode_sixel(view, layout_.scale, colours, out);
    return out;
}
