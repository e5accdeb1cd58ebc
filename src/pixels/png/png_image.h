// Indexed frames as PNG images: the VGA palette, four bits a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// zlib's strategies, by zlib's own numbers.
enum class png_strategy { usual = 0, filtered = 1, runs_only = 3 };

// How the image data is compressed. The defaults are the export's, chosen by
// measurement over the corpus (bench_png, docs/PERFORMANCE.md).
struct png_compression {
    int level = 3;
    png_strategy strategy = png_strategy::usual;
    bool filtered = false;  // PNG's row filters, each row's best; off: none
};

// Encodes width x height pixels, one byte each holding a palette index 0-15,
// as a PNG whose palette is the VGA's sixteen colours, four bits a pixel.
// False with a one-line problem when the encoder fails.
bool encode_indexed_png(const uint8_t* pixels, size_t width, size_t height,
                        std::vector<uint8_t>& png, std::string& problem,
                        const png_compression& compression = {});
