// The fonts' glyphs as FreeType draws them in grey, independently of the
// renderer's monochrome path: for these pixel-grid fonts every pixel is
// fully covered or not at all, so a half-way threshold reads the bitmap.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <string>

#include "formats/code_page_437.h"
#include "pixels/font.h"

// dots[byte][line][dot], true where the glyph is set.
using reference_glyphs = std::array<std::array<std::array<bool, 8>, FONT_MAX_HEIGHT>, FONT_GLYPHS>;

inline bool draw_reference_glyphs(int height, reference_glyphs& glyphs)
{
    constexpr int HALF_COVERED = 128;
    const vga_font_source* source = vga_font_source_for(height);
    std::string path = source ? find_vga_font_file(*source) : std::string();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (path.empty() || FT_Init_FreeType(&library) != 0) return false;
    // The cell, ascender to descender, is `height` pixels (the EGA's 8x14
    // cell is 7/8 of its em).
    bool drawn = FT_New_Face(library, path.c_str(), 0, &face) == 0 &&
                 FT_Set_Pixel_Sizes(face, 0,
                                    static_cast<FT_UInt>(height * face->units_per_EM /
                                                         (face->ascender - face->descender))) == 0;
    int ascender = drawn ? static_cast<int>(face->size->metrics.ascender / 64) : 0;
    glyphs = {};
    for (int byte = 0; drawn && byte < FONT_GLYPHS; ++byte) {
        FT_UInt index = FT_Get_Char_Index(face, cp437_code_point(static_cast<uint8_t>(byte)));
        drawn = FT_Load_Glyph(face, index, FT_LOAD_RENDER) == 0;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (unsigned y = 0; drawn && y < bitmap.rows; ++y)
            for (unsigned x = 0; x < bitmap.width; ++x) {
                int line = ascender - face->glyph->bitmap_top + static_cast<int>(y);
                int dot = face->glyph->bitmap_left + static_cast<int>(x);
                if (line >= 0 && line < height && dot >= 0 && dot < 8)
                    glyphs[byte][line][dot] = bitmap.buffer[y * bitmap.pitch + x] >= HALF_COVERED;
            }
    }
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return drawn;
}
