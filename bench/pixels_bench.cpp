// The renderer's frame: a 720x400 frame (80x25 cells of 9x16 dots) drawn
// from a real picture's first screen, and the 640-dot form the PNG export
// draws. The corpus folder comes as BRINDLECAP_CORPUS (compiled in) or as
// the environment variable of the same name.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/ansi.h"
#include "pixels/frame.h"

namespace {

// The first picture of the corpus, interpreted into a page; a page of every
// glyph and attribute when there is no corpus.
std::vector<uint8_t> first_page()
{
    std::vector<uint8_t> page(PAGE_BYTES, 0);
    for (size_t cell = 0; cell < page.size(); ++cell) page[cell] = static_cast<uint8_t>(cell * 7);
    const char* from_environment = std::getenv("BRINDLECAP_CORPUS");
    std::filesystem::path folder = from_environment ? from_environment : BRINDLECAP_CORPUS;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    if (files.empty()) return page;
    std::sort(files.begin(), files.end());
    std::ifstream in(files.front(), std::ios::binary);
    std::vector<uint8_t> bytes(MAX_PICTURE_BYTES);
    in.read(reinterpret_cast<char*>(bytes.data()), MAX_PICTURE_BYTES);
    std::fill(page.begin(), page.end(), 0);
    render_ansi(bytes.data(), static_cast<uint16_t>(in.gcount()), page.data());
    return page;
}

void paint_frame_bench(benchmark::State& state, int dots)
{
    static const std::vector<uint8_t> page = first_page();
    std::string problem;
    vga_font font;
    if (!load_vga_font(FONT_HEIGHT_25_ROWS, font, problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    frame_request request;
    request.cells = page.data();
    request.dots = dots;
    std::vector<uint8_t> pixels(frame_bytes(request, font));
    for (auto _ : state) {
        paint_frame(request, font, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixels.size()));
}

void BM_paint_frame_720x400(benchmark::State& state) { paint_frame_bench(state, WIDE_CELL_DOTS); }
void BM_paint_frame_640x400(benchmark::State& state) { paint_frame_bench(state, NARROW_CELL_DOTS); }
BENCHMARK(BM_paint_frame_720x400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_paint_frame_640x400)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
