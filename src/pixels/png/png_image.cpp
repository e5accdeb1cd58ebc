/*
 * Encodes images as PNG in memory through libspng. For indexed images, describe_image sets the
 * compression options, a four-bit indexed header and a sixteen-colour palette. encode_rows then
 * asks the paint callback for one band at a time, packs each line into nibbles and passes it to
 * the progressive encoder. take_png copies the finished buffer into the caller's vector, or sets a
 * one-line problem from the first error. The overload for an image already in memory paints by
 * copying lines. encode_rgb_png shares the option and output steps but encodes the whole RGB
 * buffer in one call.
 */
#include "pixels/png/png_image.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "pixels/palette.h"

namespace {

constexpr uint8_t BITS_PER_PIXEL = 4;  // sixteen colours: two pixels a byte
constexpr int HIGH_NIBBLE_SHIFT = 4;
constexpr uint8_t NIBBLE = 0x0F;

using encoder = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

// A PNG row of two pixels a byte, the left one in the high nibble.
void pack_nibbles(const uint8_t* in, size_t width, uint8_t* out)
{
    // Each pair of pixels fills one byte; with width 5 that is 2 full bytes and then a third byte
    // below.
    size_t pairs = width / 2;
    for (size_t pair = 0; pair < pairs; ++pair)
        out[pair] =
            static_cast<uint8_t>(in[2 * pair] << HIGH_NIBBLE_SHIFT | (in[2 * pair + 1] & NIBBLE));
    // An odd last pixel goes into the high nibble, and the low nibble stays zero.
    if (width % 2 != 0) out[pairs] = static_cast<uint8_t>(in[width - 1] << HIGH_NIBBLE_SHIFT);
}

// The encoder writes to a buffer, compressing as asked.
int set_compression(spng_ctx* context, const png_compression& compression)
{
    int filters = compression.filtered ? SPNG_FILTER_CHOICE_ALL : SPNG_DISABLE_FILTERING;
    const std::pair<spng_option, int> options[] = {
        {SPNG_ENCODE_TO_BUFFER, 1},
        {SPNG_IMG_COMPRESSION_LEVEL, compression.level},
        {SPNG_IMG_COMPRESSION_STRATEGY, static_cast<int>(compression.strategy)},
        {SPNG_IMG_WINDOW_BITS, compression.window_bits},
        {SPNG_IMG_MEM_LEVEL, compression.memory_level},
        {SPNG_FILTER_CHOICE, filters},
    };
    int error = 0;
    // Options are set in order until one fails; that first error is returned and the rest are
    // skipped.
    for (const auto& [option, value] : options)
        if (error == 0) error = spng_set_option(context, option, value);
    return error;
}

int describe_image(spng_ctx* context, size_t width, size_t height,
                   const png_compression& compression, const png_colours* colours)
{
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(width);
    header.height = static_cast<uint32_t>(height);
    header.bit_depth = BITS_PER_PIXEL;
    header.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte palette{};
    palette.n_entries = PALETTE_COLOURS;
    for (int colour = 0; colour < PALETTE_COLOURS; ++colour) {
        // Without a palette of the picture's own, the VGA colours are used.
        const uint8_t* rgb = colours != nullptr ? colours->rgb[colour] : VGA_PALETTE[colour];
        palette.entries[colour].red = rgb[0];
        palette.entries[colour].green = rgb[1];
        palette.entries[colour].blue = rgb[2];
    }
    // Options go first, then the header, then the palette; the first nonzero error stops the
    // chain.
    int error = set_compression(context, compression);
    if (error == 0) error = spng_set_ihdr(context, &header);
    if (error == 0) error = spng_set_plte(context, &palette);
    return error;
}

// Paints and encodes the image band by band.
int encode_rows(spng_ctx* context, size_t width, size_t height, size_t band_lines,
                const paint_lines& paint)
{
    // The band holds `band_lines` full lines at one byte a pixel, and the row holds them packed:
    // width 5 takes 3 bytes.
    std::vector<uint8_t> band(width * band_lines);
    std::vector<uint8_t> row((width + 1) / 2);
    // Progressive mode passes no image here; the rows follow one by one through spng_encode_row.
    int error = spng_encode_image(context, nullptr, 0, SPNG_FMT_PNG,
                                  SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    for (size_t first = 0; error == 0 && first < height; first += band_lines) {
        // The last band may be shorter: a height of 10 in bands of 4 gives bands of 4, 4 and 2
        // lines.
        size_t lines = std::min(band_lines, height - first);
        paint(first, lines, band.data());
        for (size_t line = 0; line < lines && error == 0; ++line) {
            pack_nibbles(band.data() + line * width, width, row.data());
            error = spng_encode_row(context, row.data(), row.size());
        }
    }
    // SPNG_EOI after the last row means the image is complete, so it counts as success.
    return error == SPNG_EOI ? 0 : error;
}

// The encoded image into `png`, unless encoding failed on the way.
bool take_png(spng_ctx* context, int error, std::vector<uint8_t>& png, std::string& problem)
{
    size_t size = 0;
    // The buffer is requested only when nothing has failed yet. A failure there sets `error`, so
    // the problem text names whichever step failed.
    void* buffer = error == 0 ? spng_get_png_buffer(context, &size, &error) : nullptr;
    if (buffer == nullptr) {
        problem = std::string("cannot encode the PNG image: ") + spng_strerror(error);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    png.assign(bytes, bytes + size);
    // The encoder's buffer is freed here once it has been copied into `png`.
    std::free(buffer);
    return true;
}

}  // namespace

bool encode_indexed_png(size_t width, size_t height, size_t band_lines, const paint_lines& paint,
                        std::vector<uint8_t>& png, std::string& problem,
                        const png_compression& compression, const png_colours* colours)
{
    // The unique_ptr frees the context on every return path.
    encoder context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!context) {
        problem = "cannot start the PNG encoder";
        return false;
    }
    int error = describe_image(context.get(), width, height, compression, colours);
    if (error == 0) error = encode_rows(context.get(), width, height, band_lines, paint);
    return take_png(context.get(), error, png, problem);
}

bool encode_indexed_png(const uint8_t* pixels, size_t width, size_t height,
                        std::vector<uint8_t>& png, std::string& problem,
                        const png_compression& compression)
{
    constexpr size_t ONE_LINE = 1;
    // Each band is a straight copy, starting `first` lines into `pixels`.
    auto copy_lines = [&](size_t first, size_t lines, uint8_t* band) {
        std::copy_n(pixels + first * width, lines * width, band);
    };
    return encode_indexed_png(width, height, ONE_LINE, copy_lines, png, problem, compression);
}

bool encode_rgb_png(const uint8_t* rgb, size_t width, size_t height, std::vector<uint8_t>& png,
                    std::string& problem, const png_compression& compression)
{
    constexpr uint8_t EIGHT_BITS = 8;
    encoder context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!context) {
        problem = "cannot start the PNG encoder";
        return false;
    }
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(width);
    header.height = static_cast<uint32_t>(height);
    header.bit_depth = EIGHT_BITS;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    int error = set_compression(context.get(), compression);
    if (error == 0) error = spng_set_ihdr(context.get(), &header);
    // The whole image, at three bytes a pixel, is encoded in one call without progressive rows.
    if (error == 0)
        error = spng_encode_image(context.get(), rgb, width * height * PALETTE_CHANNELS,
                                  SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    return take_png(context.get(), error, png, problem);
}
