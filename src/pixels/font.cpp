// The character generator's glyphs, rasterised with FreeType in monochrome
// at the font's native size: the IBM fonts are drawn on a pixel grid, so
// every dot comes out whole, as the card's ROM has it.
#include "pixels/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <sys/stat.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "formats/code_page_437.h"

namespace {

constexpr char FONT_FOLDER[] = "/usr/share/fonts/pc/";
constexpr int GLYPH_DOTS = 8;
constexpr int FREETYPE_FRACTION_BITS = 6;  // 26.6 fixed point

const vga_font_source FONT_SOURCES[] = {
    {"Px_IBM_VGA8.ttf", "Px IBM VGA8", "fonts-pc"},
    {"Px_IBM_BIOS.ttf", "Px IBM BIOS", "fonts-pc-extra"},
    {"Px_IBM_EGA8.ttf", "Px IBM EGA8", "fonts-pc"},
};

bool is_file(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool ends_with_name(const std::string& path, const char* name)
{
    size_t length = std::strlen(name);
    return path.size() > length && path.compare(path.size() - length, length, name) == 0 &&
           path[path.size() - length - 1] == '/';
}

// fontconfig always answers with its best match, which may be any font:
// only a file of the wanted name counts.
std::string match_with_fontconfig(const vga_font_source& source)
{
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcNameParse(reinterpret_cast<const FcChar8*>(source.family)), FcPatternDestroy);
    if (!pattern) return {};
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(
        FcFontMatch(nullptr, pattern.get(), &result), FcPatternDestroy);
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return {};
    std::string path(reinterpret_cast<const char*>(file));
    return ends_with_name(path, source.file_name) ? path : std::string();
}

// A rare fallback, so fontconfig is started for each lookup and shut down
// after it (its caches are freed only so), one lookup at a time.
std::string ask_fontconfig(const vga_font_source& source)
{
    static std::mutex one_at_a_time;
    std::lock_guard<std::mutex> hold(one_at_a_time);
    if (!FcInit()) return {};
    std::string path = match_with_fontconfig(source);
    FcFini();
    return path;
}

// The glyph's monochrome bitmap placed in its cell: the baseline lies
// `ascender` lines below the cell's top; dots outside the cell are cut off.
void place_glyph(const FT_GlyphSlot slot, int ascender, int height, uint8_t* rows)
{
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        int line = ascender - slot->bitmap_top + static_cast<int>(y);
        if (line < 0 || line >= height) continue;
        const uint8_t* source = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
        for (unsigned x = 0; x < bitmap.width; ++x) {
            int dot = slot->bitmap_left + static_cast<int>(x);
            bool set = (source[x / 8] >> (7 - x % 8)) & 1;
            if (set && dot >= 0 && dot < GLYPH_DOTS) rows[line] |= 0x80 >> dot;
        }
    }
}

// The em size at which the font's cell, ascender to descender, is `height`
// pixels: the cell and the em are the same in the VGA's fonts, while the
// EGA's 8x14 cell is 7/8 of its em.
FT_UInt em_pixels(FT_Face face, int height)
{
    long cell_units = static_cast<long>(face->ascender) - face->descender;
    if (cell_units <= 0) return static_cast<FT_UInt>(height);
    return static_cast<FT_UInt>((height * static_cast<long>(face->units_per_EM) + cell_units / 2) /
                                cell_units);
}

bool rasterise_glyphs(FT_Face face, int height, const glyph_set& wanted, vga_font& font,
                      std::string& problem)
{
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, em_pixels(face, height)) != 0) {
        problem = "has no Unicode character map at " + std::to_string(height) + " pixels";
        return false;
    }
    int ascender = static_cast<int>(face->size->metrics.ascender >> FREETYPE_FRACTION_BITS);
    font = vga_font{};
    font.height = height;
    for (int byte = 0; byte < FONT_GLYPHS; ++byte) {
        if (!wanted[byte]) continue;
        FT_UInt index = FT_Get_Char_Index(face, cp437_code_point(static_cast<uint8_t>(byte)));
        // A character the font lacks stays an empty cell, as 00h is.
        if (index == 0) continue;
        if (FT_Load_Glyph(face, index,
                          FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME |
                              FT_LOAD_NO_HINTING) != 0 ||
            face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            problem = "cannot draw the glyph of byte " + std::to_string(byte);
            return false;
        }
        place_glyph(face->glyph, ascender, height, font.rows[byte]);
    }
    return true;
}

}  // namespace

const vga_font_source* vga_font_source_for(int height)
{
    if (height == FONT_HEIGHT_25_ROWS) return &FONT_SOURCES[0];
    if (height == FONT_HEIGHT_50_ROWS) return &FONT_SOURCES[1];
    if (height == FONT_HEIGHT_EGA) return &FONT_SOURCES[2];
    return nullptr;
}

void font_from_glyphs(const uint8_t* glyphs, int count, int height, size_t stride, vga_font& font)
{
    int lines = std::min(height, FONT_MAX_HEIGHT);
    font.height = lines;
    font.glyphs = count > FONT_GLYPHS ? FONT_MAX_GLYPHS : FONT_GLYPHS;
    for (int character = 0; character < font.glyphs; ++character) {
        std::memset(font.rows[character], 0, sizeof font.rows[character]);
        if (character < count)
            std::memcpy(font.rows[character], glyphs + static_cast<size_t>(character) * stride,
                        static_cast<size_t>(lines));
    }
}

std::string find_vga_font_file(const vga_font_source& source)
{
    std::string path = std::string(FONT_FOLDER) + source.file_name;
    return is_file(path) ? path : ask_fontconfig(source);
}

bool load_vga_font_file(const std::string& path, int height, const glyph_set& wanted,
                        vga_font& font, std::string& problem)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        problem = "cannot start FreeType";
        return false;
    }
    FT_Face face = nullptr;
    bool loaded = FT_New_Face(library, path.c_str(), 0, &face) == 0;
    if (!loaded) problem = "cannot read the font " + path;
    if (loaded && !rasterise_glyphs(face, height, wanted, font, problem)) {
        problem = "the font " + path + " " + problem;
        loaded = false;
    }
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return loaded;
}

bool load_vga_font_from(const vga_font_source& source, int height, const glyph_set& wanted,
                        vga_font& font, std::string& problem)
{
    std::string path = find_vga_font_file(source);
    if (path.empty()) {
        problem = std::string("the font ") + source.file_name +
                  " is missing; install the package " + source.package;
        return false;
    }
    return load_vga_font_file(path, height, wanted, font, problem);
}

bool load_vga_font_glyphs(int height, const glyph_set& wanted, vga_font& font, std::string& problem)
{
    const vga_font_source* source = vga_font_source_for(height);
    if (source == nullptr) {
        problem = "no VGA font has " + std::to_string(height) + " scan lines a glyph";
        return false;
    }
    return load_vga_font_from(*source, height, wanted, font, problem);
}

bool load_vga_font(int height, vga_font& font, std::string& problem)
{
    return load_vga_font_glyphs(height, ALL_GLYPHS, font, problem);
}
