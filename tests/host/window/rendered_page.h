// A corpus picture as the renderer draws it from an interpretation of its
// own, for the tests that read pixel hosts back from the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/ansi.h"
#include "formats/picture.h"
#include "host/window/crt_picture.h"

// The 80x25 frame `top_row` rows down the picture's page, colour indexes.
inline std::vector<uint8_t> rendered_page(const std::string& path, int top_row)
{
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> page(PAGE_BYTES + FRAME_ROW_BYTES * 26, 0);
    render_ansi(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint16_t>(bytes.size()),
                page.data());
    vga_font font;
    std::string problem;
    EXPECT_TRUE(load_vga_font(16, font, problem)) << problem;
    frame_request request;
    request.cells = page.data() + top_row * FRAME_ROW_BYTES;
    std::vector<uint8_t> dots(static_cast<size_t>(PICTURE_WIDTH) * 400);
    paint_frame(request, font, dots.data());
    return dots;
}
