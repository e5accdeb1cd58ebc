// Where the PNG export's time goes, over every picture of the corpus as one
// batch: rasterising the font, interpreting, drawing the frames, and
// compressing them with each candidate setting (the counter `bytes` is the
// corpus's total PNG size, so time and size can be weighed together).
//
//   bench_png                               every stage and setting
//   bench_png --benchmark_filter=encode     the usual Google Benchmark flags
//
// The corpus folder comes as BRINDLECAP_CORPUS (compiled in) or as the
// environment variable of the same name.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pixels/frame.h"
#include "pixels/png/png_image.h"
#include "png_export/picture_image.h"

namespace {

struct corpus {
    std::vector<loaded_picture> pictures;
    std::vector<picture_page> pages;
    std::vector<std::vector<uint8_t>> frames;  // 8-dot cells, as the comparison with the peer
    vga_font fonts[2];
};

const corpus& the_corpus()
{
    static const corpus loaded = [] {
        corpus c;
        std::string problem;
        load_vga_font(FONT_HEIGHT_25_ROWS, c.fonts[0], problem);
        load_vga_font(FONT_HEIGHT_50_ROWS, c.fonts[1], problem);
        const char* from_environment = std::getenv("BRINDLECAP_CORPUS");
        std::filesystem::path folder = from_environment ? from_environment : BRINDLECAP_CORPUS;
        std::vector<std::string> paths;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file()) paths.push_back(entry.path().string());
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths) {
            loaded_picture picture;
            if (!load_picture(path, picture, problem)) continue;
            c.pages.push_back(interpret_picture(picture));
            const vga_font& font = c.fonts[picture.fifty_rows ? 1 : 0];
            c.frames.push_back(paint_whole_picture(c.pages.back(), font, NARROW_CELL_DOTS));
            c.pictures.push_back(std::move(picture));
        }
        return c;
    }();
    return loaded;
}

void BM_rasterise_font(benchmark::State& state)
{
    vga_font font;
    std::string problem;
    for (auto _ : state) {
        if (!load_vga_font(static_cast<int>(state.range(0)), font, problem))
            state.SkipWithError(problem.c_str());
        benchmark::DoNotOptimize(font.rows);
    }
}
BENCHMARK(BM_rasterise_font)->Arg(16)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_corpus_interpret(benchmark::State& state)
{
    const corpus& c = the_corpus();
    for (auto _ : state)
        for (const loaded_picture& picture : c.pictures)
            benchmark::DoNotOptimize(interpret_picture(picture).rows);
    state.counters["files"] = static_cast<double>(c.pictures.size());
}
BENCHMARK(BM_corpus_interpret)->Unit(benchmark::kMillisecond);

void BM_corpus_draw(benchmark::State& state)
{
    const corpus& c = the_corpus();
    for (auto _ : state)
        for (size_t index = 0; index < c.pages.size(); ++index) {
            const vga_font& font = c.fonts[c.pictures[index].fifty_rows ? 1 : 0];
            benchmark::DoNotOptimize(
                paint_whole_picture(c.pages[index], font, NARROW_CELL_DOTS).data());
        }
}
BENCHMARK(BM_corpus_draw)->Unit(benchmark::kMillisecond);

// Arguments: zlib level, strategy (0 usual, 1 filtered, 3 runs only), row filters,
// window bits, memory level.
void BM_corpus_encode(benchmark::State& state)
{
    const corpus& c = the_corpus();
    png_compression compression{static_cast<int>(state.range(0)),
                                static_cast<png_strategy>(state.range(1)), state.range(2) != 0,
                                static_cast<int>(state.range(3)), static_cast<int>(state.range(4))};
    size_t bytes = 0;
    std::vector<uint8_t> png;
    std::string problem;
    for (auto _ : state) {
        bytes = 0;
        for (const std::vector<uint8_t>& frame : c.frames) {
            size_t width = frame_width(NARROW_CELL_DOTS);
            encode_indexed_png(frame.data(), width, frame.size() / width, png, problem,
                               compression);
            bytes += png.size();
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_corpus_encode)
    ->ArgsProduct({{1, 3, 6}, {0, 1, 3}, {0, 1}, {15}, {8}})
    ->ArgNames({"level", "strategy", "filters", "window", "memory"})
    ->Unit(benchmark::kMillisecond);
// zlib's memory, at the two fastest levels. (Level 9 was tried too: about 17
// times level 3's time for files a third smaller.)
BENCHMARK(BM_corpus_encode)
    ->ArgsProduct({{1, 3}, {0}, {0}, {12, 13, 15}, {5, 8}})
    ->ArgNames({"level", "strategy", "filters", "window", "memory"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
