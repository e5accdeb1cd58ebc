// The pixel host's encoders on real pictures: one 720x400 frame as a sixel
// image (the cost of each frame of a sixel scroll), and as the scaled PNG
// kitty is sent, for a frame of its own and for a strip of the page. The
// pictures are the corpus's sparsest and densest first screens, by the bytes
// their sixel image takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/ansi.h"
#include "formats/picture.h"
#include "host/graphics/kitty_screen.h"
#include "host/graphics/scaled_png.h"
#include "pixels/frame.h"
#include "pixels/palette.h"
#include "pixels/sixel.h"

namespace {

constexpr int FRAME_HEIGHT = 400;
constexpr int FRAME_WIDTH = FRAME_COLUMNS * WIDE_CELL_DOTS;
constexpr size_t SAMPLED_PICTURES = 200;  // of the corpus, in name order

const vga_font& tall_font()
{
    static vga_font font;
    static bool loaded = false;
    if (!loaded) {
        std::string problem;
        loaded = load_vga_font(FONT_HEIGHT_25_ROWS, font, problem);
    }
    return font;
}

std::vector<uint8_t> page_of(const std::filesystem::path& file)
{
    std::vector<uint8_t> page(PAGE_BYTES, 0);
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(MAX_PICTURE_BYTES);
    in.read(reinterpret_cast<char*>(bytes.data()), MAX_PICTURE_BYTES);
    render_ansi(bytes.data(), static_cast<uint16_t>(in.gcount()), page.data());
    return page;
}

std::vector<uint8_t> frame_of(const std::vector<uint8_t>& page, int rows)
{
    frame_request request;
    request.cells = page.data();
    request.rows = rows;
    std::vector<uint8_t> pixels(frame_bytes(request, tall_font()));
    paint_frame(request, tall_font(), pixels.data());
    return pixels;
}

size_t sixel_bytes(const std::vector<uint8_t>& frame)
{
    std::string out;
    encode_sixel({frame.data(), FRAME_WIDTH, FRAME_HEIGHT}, 1, VGA_PALETTE, out);
    return out.size();
}

struct samples {
    std::vector<uint8_t> sparse_page, dense_page;
};

// The sparsest and densest of the sampled pictures' first screens.
const samples& corpus_samples()
{
    static samples found = [] {
        samples chosen;
        const char* from_environment = std::getenv("BRINDLECAP_CORPUS");
        std::filesystem::path folder = from_environment ? from_environment : BRINDLECAP_CORPUS;
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file() && entry.path().extension() == ".ans") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        files.resize(std::min(files.size(), SAMPLED_PICTURES));
        size_t fewest = SIZE_MAX, most = 0;
        for (const auto& file : files) {
            std::vector<uint8_t> page = page_of(file);
            size_t bytes = sixel_bytes(frame_of(page, PICTURE_SCREEN_ROWS));
            if (bytes < fewest) fewest = bytes, chosen.sparse_page = page;
            if (bytes > most) most = bytes, chosen.dense_page = page;
        }
        return chosen;
    }();
    return found;
}

const std::vector<uint8_t>& page_for(bool dense)
{
    return dense ? corpus_samples().dense_page : corpus_samples().sparse_page;
}

void BM_sixel_frame(benchmark::State& state)
{
    const std::vector<uint8_t>& page = page_for(state.range(0) != 0);
    if (page.empty()) return state.SkipWithError("no corpus");
    int scale = static_cast<int>(state.range(1));
    std::vector<uint8_t> frame = frame_of(page, PICTURE_SCREEN_ROWS);
    std::string out;
    for (auto _ : state) {
        out.clear();
        encode_sixel({frame.data(), FRAME_WIDTH, FRAME_HEIGHT}, scale, VGA_PALETTE, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_sixel_frame)
    ->ArgNames({"dense", "scale"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 2})
    ->Args({1, 2})
    ->Unit(benchmark::kMicrosecond);

// A frame image (kitty, a change in place) and a strip (the page, once).
void BM_kitty_png(benchmark::State& state)
{
    const std::vector<uint8_t>& page = page_for(state.range(0) != 0);
    if (page.empty()) return state.SkipWithError("no corpus");
    int scale = static_cast<int>(state.range(1));
    int rows = state.range(2) != 0 ? STRIP_LINE_LIMIT / (FONT_HEIGHT_25_ROWS * scale) : PICTURE_SCREEN_ROWS;
    rows = std::min(rows, PAGE_BYTES / FRAME_ROW_BYTES);
    std::vector<uint8_t> frame = frame_of(page, rows);
    std::vector<uint8_t> png;
    std::string problem;
    for (auto _ : state) {
        encode_scaled_png({frame.data(), FRAME_WIDTH, rows * FONT_HEIGHT_25_ROWS}, scale, png, problem);
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_kitty_png)
    ->ArgNames({"dense", "scale", "strip"})
    ->Args({1, 1, 0})
    ->Args({1, 2, 0})
    ->Args({1, 1, 1})
    ->Args({1, 2, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
