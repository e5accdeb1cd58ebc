#include "host/graphics/scaled_png.h"

#include "pixels/png/png_image.h"

namespace {
// Frames go out while the user waits: the quickest of zlib's levels. The
// repeated lines and dots of a scaled frame compress well at any level.
constexpr int FRAME_COMPRESSION_LEVEL = 1;
constexpr size_t BAND_SOURCE_LINES = 16;
}  // namespace

bool encode_scaled_png(const indexed_view& frame, int scale, std::vector<uint8_t>& png,
                       std::string& problem, const png_colours* colours)
{
    auto width = static_cast<size_t>(frame.width);
    auto factor = static_cast<size_t>(scale);
    auto paint = [&](size_t first, size_t lines, uint8_t* out) {
        for (size_t line = 0; line < lines; ++line) {
            const uint8_t* source = frame.pixels + (first + line) / factor * width;
            uint8_t* target = out + line * width * factor;
            for (size_t x = 0; x < width * factor; ++x) target[x] = source[x / factor];
        }
    };
    png_compression compression;
    compression.level = FRAME_COMPRESSION_LEVEL;
    return encode_indexed_png(width * factor, static_cast<size_t>(frame.height) * factor,
                              BAND_SOURCE_LINES * factor, paint, png, problem, compression, colours);
}
