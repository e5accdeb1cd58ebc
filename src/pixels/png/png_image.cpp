#include "pixels/png/png_image.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

#include "pixels/palette.h"

namespace {

constexpr uint8_t BITS_PER_PIXEL = 4;  // sixteen colours: two pixels a byte
constexpr int HIGH_NIBBLE_SHIFT = 4;
constexpr uint8_t NIBBLE = 0x0F;

using encoder = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

// PNG rows of two pixels a byte, the left one in the high nibble.
std::vector<uint8_t> pack_nibbles(const uint8_t* pixels, size_t width, size_t height)
{
    size_t row_bytes = (width + 1) / 2;
    std::vector<uint8_t> packed(row_bytes * height, 0);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* in = pixels + y * width;
        uint8_t* out = packed.data() + y * row_bytes;
        for (size_t x = 0; x < width; ++x)
            out[x / 2] |= static_cast<uint8_t>((in[x] & NIBBLE) << (x % 2 ? 0 : HIGH_NIBBLE_SHIFT));
    }
    return packed;
}

// Header and palette. Filtering is off: on these images of flat colour it
// makes the data no smaller and the encoder slower.
int describe_image(spng_ctx* context, size_t width, size_t height)
{
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(width);
    header.height = static_cast<uint32_t>(height);
    header.bit_depth = BITS_PER_PIXEL;
    header.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte palette{};
    palette.n_entries = PALETTE_COLOURS;
    for (int colour = 0; colour < PALETTE_COLOURS; ++colour) {
        palette.entries[colour].red = VGA_PALETTE[colour][0];
        palette.entries[colour].green = VGA_PALETTE[colour][1];
        palette.entries[colour].blue = VGA_PALETTE[colour][2];
    }
    int error = spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    if (error == 0)
        error = spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, PNG_COMPRESSION_LEVEL);
    if (error == 0) error = spng_set_option(context, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
    if (error == 0) error = spng_set_ihdr(context, &header);
    if (error == 0) error = spng_set_plte(context, &palette);
    return error;
}

}  // namespace

bool encode_indexed_png(const uint8_t* pixels, size_t width, size_t height,
                        std::vector<uint8_t>& png, std::string& problem)
{
    encoder context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!context) {
        problem = "cannot start the PNG encoder";
        return false;
    }
    std::vector<uint8_t> packed = pack_nibbles(pixels, width, height);
    int error = describe_image(context.get(), width, height);
    if (error == 0)
        error = spng_encode_image(context.get(), packed.data(), packed.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE);
    size_t size = 0;
    void* buffer = error == 0 ? spng_get_png_buffer(context.get(), &size, &error) : nullptr;
    if (buffer == nullptr) {
        problem = std::string("cannot encode the PNG image: ") + spng_strerror(error);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    png.assign(bytes, bytes + size);
    std::free(buffer);
    return true;
}
