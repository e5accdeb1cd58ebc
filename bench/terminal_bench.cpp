// What the terminal host writes for frames of real pictures: every picture
// of the corpus is drawn into text memory, and its frames are rendered as
// the host would render them. Each benchmark runs over the whole corpus and
// reports the median bytes per frame:
//
//   full_frame      the first frame after the terminal was cleared
//   one_row_scroll  the display start moved down one row
//   unchanged       the same frame again (must be 0 bytes)
//   plain_repaint   the baseline: every cell with its own colour codes
//
// One argument picks the colour depth: 0 16 colours, 1 256, 2 24-bit.
// The corpus folder comes as BRINDLECAP_CORPUS (compiled in) or as the
// environment variable of the same name.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/vga.h"
#include "formats/ansi.h"
#include "formats/cp437_text.h"
#include "host/terminal/colour.h"
#include "host/terminal/frame.h"
#include "host/terminal/render.h"

namespace {

constexpr int SCREEN_ROWS = 25;
constexpr int TERMINAL_ROWS = 25;
constexpr int TERMINAL_COLUMNS = 80;

// The two frames of one picture: at the top, and one row further down.
struct PictureFrames {
    Frame top;
    Frame next_row;
};

Frame frame_at(const std::vector<uint8_t>& memory, int top_row)
{
    Display display;
    display.text_memory = memory.data();
    display.text_memory_bytes = memory.size();
    display.display_start = static_cast<uint16_t>(top_row * SCREEN_COLUMNS);
    display.rows = SCREEN_ROWS;
    display.cursor_shape = 0;
    return compose_frame(capture_screen(display), true, TERMINAL_ROWS, TERMINAL_COLUMNS);
}

std::vector<PictureFrames> load_corpus()
{
    const char* from_environment = std::getenv("BRINDLECAP_CORPUS");
    const std::filesystem::path folder = from_environment ? from_environment : BRINDLECAP_CORPUS;
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<PictureFrames> frames;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes(MAX_PICTURE_BYTES);
        in.read(reinterpret_cast<char*>(bytes.data()), MAX_PICTURE_BYTES);
        bytes.resize(static_cast<size_t>(in.gcount()));
        std::vector<uint8_t> memory(TEXT_MEMORY_BYTES, 0);
        render_ansi(bytes.data(), static_cast<uint16_t>(bytes.size()), memory.data());
        frames.push_back({frame_at(memory, 0), frame_at(memory, 1)});
    }
    return frames;
}

const std::vector<PictureFrames>& corpus()
{
    static const std::vector<PictureFrames> frames = load_corpus();
    return frames;
}

// Every cell positioned and coloured on its own: what a renderer that keeps
// no state would write.
std::string plain_repaint(const Frame& frame, ColourDepth depth)
{
    std::string out = "\x1b[H";
    for (int row = 0; row < frame.rows; ++row) {
        out += "\x1b[" + std::to_string(row + 1) + ";1H";
        for (int column = 0; column < frame.columns; ++column) {
            const TerminalCell& cell = frame.at(row, column);
            append_colours(out, cell.foreground, cell.background, depth);
            append_utf8(out, cp437_glyph(cell.character));
        }
    }
    return out;
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs `render` over every picture of the corpus per iteration and reports
// the median bytes of one frame.
template <typename Render>
void over_corpus(benchmark::State& state, Render render)
{
    auto depth = static_cast<ColourDepth>(state.range(0));
    const auto& frames = corpus();
    if (frames.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    std::vector<double> sizes;
    for (const PictureFrames& picture : frames)
        sizes.push_back(static_cast<double>(render(picture, depth).size()));
    size_t total = 0;
    for (auto _ : state)
        for (const PictureFrames& picture : frames) {
            std::string bytes = render(picture, depth);
            total += bytes.size();
            benchmark::DoNotOptimize(bytes.data());
        }
    state.counters["median_bytes"] = median(sizes);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(total));
}

void full_frame(benchmark::State& state)
{
    over_corpus(state, [](const PictureFrames& p, ColourDepth d) {
        return render_frame(nullptr, p.top, d, TextEncoding::utf8);
    });
}

void one_row_scroll(benchmark::State& state)
{
    over_corpus(state, [](const PictureFrames& p, ColourDepth d) {
        return render_frame(&p.top, p.next_row, d, TextEncoding::utf8);
    });
    // The target: a scroll writes at most a tenth of a plain repaint.
    std::vector<double> ratios;
    for (const PictureFrames& picture : corpus()) {
        auto depth = static_cast<ColourDepth>(state.range(0));
        double scroll = static_cast<double>(
            render_frame(&picture.top, picture.next_row, depth, TextEncoding::utf8).size());
        ratios.push_back(scroll /
                         static_cast<double>(plain_repaint(picture.next_row, depth).size()));
    }
    state.counters["median_ratio_to_repaint"] = median(ratios);
}

void unchanged(benchmark::State& state)
{
    over_corpus(state, [](const PictureFrames& p, ColourDepth d) {
        return render_frame(&p.top, p.top, d, TextEncoding::utf8);
    });
}

void plain_repaint_baseline(benchmark::State& state)
{
    over_corpus(state,
                [](const PictureFrames& p, ColourDepth d) { return plain_repaint(p.top, d); });
}

constexpr int DEPTH_16 = static_cast<int>(ColourDepth::ansi16);
constexpr int DEPTH_TRUE = static_cast<int>(ColourDepth::truecolor);

}  // namespace

BENCHMARK(full_frame)->DenseRange(DEPTH_16, DEPTH_TRUE);
BENCHMARK(one_row_scroll)->DenseRange(DEPTH_16, DEPTH_TRUE);
BENCHMARK(unchanged)->DenseRange(DEPTH_16, DEPTH_TRUE);
BENCHMARK(plain_repaint_baseline)->DenseRange(DEPTH_16, DEPTH_TRUE);

BENCHMARK_MAIN();
