// Indexed frames as PNG images: the VGA palette, four bits a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The zlib level the export compresses with: chosen by measurement over the
// corpus (see docs/PERFORMANCE.md); higher levels cost several times the
// time for files a few per cent smaller.
constexpr int PNG_COMPRESSION_LEVEL = 1;

// Encodes width x height pixels, one byte each holding a palette index 0-15,
// as a PNG whose palette is the VGA's sixteen colours. False with a one-line
// problem when the encoder fails.
bool encode_indexed_png(const uint8_t* pixels, size_t width, size_t height,
                        std::vector<uint8_t>& png, std::string& problem);
