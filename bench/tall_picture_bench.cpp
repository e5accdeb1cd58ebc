// Opening the corpus's largest picture whole: the viewer's modern reading on
// the headless host, from the file to the first screen (counted, drawn into
// extended memory through the 200-row window, the page filled), as a user
// waits for it. Reports the file's size, its rows, the extended memory its
// rows take, and the process's peak resident memory.
//
//   bench_tall_picture
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/dos.h"
#include "console/xms.h"
#include "formats/ansi_stream.h"
#include "host/headless/headless_host.h"
#include "program/config/config.h"
#include "program/shell/shell.h"
#include "program/viewer/picture_reading.h"
#include "program/viewer/viewer.h"

namespace {

std::filesystem::path largest_corpus_file()
{
    const char* from_environment = std::getenv("BRINDLECAP_CORPUS");
    const std::filesystem::path folder = from_environment ? from_environment : BRINDLECAP_CORPUS;
    std::filesystem::path largest;
    uintmax_t largest_size = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.file_size() > largest_size) {
            largest = entry.path();
            largest_size = entry.file_size();
        }
    }
    return largest;
}

void open_whole(benchmark::State& state, const std::filesystem::path& path)
{
    HeadlessHost host;
    attach_host(&host);
    for (auto _ : state) {
        state.PauseTiming();
        reset_console();
        reset_program_state();
        viewer_config = {VGA_GOOD, 0, 0};
        file_buffer = far_reserve(MAX_PICTURE_BYTES);
        modern_reading = true;
        host.clear_events();
        host.add_keys({KEY_ENTER});
        state.ResumeTiming();
        // The picture is on the screen when the key loop asks for its first key.
        host.run([&] { view_file(path.c_str()); });
    }
    // The rows a tall picture keeps: the modern line count and the cursor's row.
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ansi_state counting;
    ansi_start(counting, ansi_reading::modern, nullptr, 0);
    ansi_feed(counting, bytes.data(), bytes.size());
    const double rows = ansi_line_count(counting) + 1;
    state.counters["rows"] = rows;
    state.counters["extended_KiB"] = rows * PAGE_ROW_BYTES / XMS_KILOBYTE;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["peak_RSS_KiB"] = static_cast<double>(usage.ru_maxrss);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path path = largest_corpus_file();
    if (path.empty()) {
        std::fprintf(stderr, "bench_tall_picture: no corpus files (set BRINDLECAP_CORPUS)\n");
        return 1;
    }
    benchmark::RegisterBenchmark(("open_whole/" + path.filename().string()).c_str(), open_whole,
                                 path)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
