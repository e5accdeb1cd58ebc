// Indexed frames as PNG images: the VGA palette, four bits a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
    // zlib's memory: a window of 2^window_bits bytes and hash tables of
    // memory_level. A short export's time goes largely to touching fresh
    // pages, and a text row of these images repeats within a few kilobytes.
    int window_bits = 13;
    int memory_level = 5;
};

// The sixteen colours the indices stand for, 8 bits a channel: a
// picture's own palette; without one, the VGA's.
struct png_colours {
    uint8_t rgb[16][3];
};

// Paints `lines` lines of the image, from line `first` on, into `pixels`
// (one byte a pixel, a palette index 0-15, `width` bytes a line).
using paint_lines = std::function<void(size_t first, size_t lines, uint8_t* pixels)>;

// Encodes a width x height image as a PNG whose palette is the VGA's sixteen
// colours, four bits a pixel, asking `paint` for bands of `band_lines` lines
// (fewer for the last) so that the whole image never has to be in memory:
// a short export's time goes largely to touching fresh memory. False with a
// one-line problem when the encoder fails.
bool encode_indexed_png(size_t width, size_t height, size_t band_lines, const paint_lines& paint,
                        std::vector<uint8_t>& png, std::string& problem,
                        const png_compression& compression = {},
                        const png_colours* colours = nullptr);

// The same for an image already in memory.
bool encode_indexed_png(const uint8_t* pixels, size_t width, size_t height,
                        std::vector<uint8_t>& png, std::string& problem,
                        const png_compression& compression = {});

// A width x height image of 8-bit red, green, blue, three bytes a pixel, as
// a PNG: for the thumbnails, whose pixels blend the card's dots. The
// export's compression serves them too: their flat colours gain nothing
// from row filters or a slower level, which cost a thumbnail a third of its
// time (bench/thumbnail.py).
bool encode_rgb_png(const uint8_t* rgb, size_t width, size_t height, std::vector<uint8_t>& png,
                    std::string& problem, const png_compression& compression = {});
