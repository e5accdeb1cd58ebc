// Opening the corpus's largest picture whole: the viewer's modern reading on
// the headless host, from the file to the first screen (counted, drawn into
// extended memory through the 200-row window, the page filled), as a user
// waits for it. The same for the format corpus's largest picture (a
// compressed XBin), which every reading opens whole: read by its reader, its
// rows put into extended memory. Reports the file's size, its rows, the
// extended memory its rows take, and the process's peak resident memory.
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
#include "formats/picture_file.h"
#include "host/headless/headless_host.h"
#include "program/config/config.h"
#include "program/options/options.h"
#include "program/shell/shell.h"
#include "program/viewer/viewer.h"
#include "program/viewer/viewer_state.h"

namespace {

std::filesystem::path corpus_folder()
{
    const char* from_environment = std::getenv("BRINDLECAP_CORPUS");
    return from_environment ? from_environment : BRINDLECAP_CORPUS;
}

std::filesystem::path largest_file_in(const std::filesystem::path& folder)
{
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

std::vector<uint8_t> file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The viewer from the file to the first screen, in the reading given.
void time_opening(benchmark::State& state, const std::filesystem::path& path, bool modern)
{
    HeadlessHost host;
    attach_host(&host);
    for (auto _ : state) {
        state.PauseTiming();
        reset_console();
        reset_program_state();
        viewer_config = {VGA_GOOD, 0, 0};
        file_buffer = far_reserve(MAX_PICTURE_BYTES);
        program_options.modern = modern;
        host.clear_events();
        host.add_keys({KEY_ENTER});
        state.ResumeTiming();
        // The picture is on the screen when the key loop asks for its first key.
        host.run([&] { view_file(path.c_str()); });
    }
}

void report_memory(benchmark::State& state, const std::filesystem::path& path, double rows)
{
    state.counters["rows"] = rows;
    state.counters["extended_KiB"] = rows * PAGE_ROW_BYTES / XMS_KILOBYTE;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["peak_RSS_KiB"] = static_cast<double>(usage.ru_maxrss);
}

void open_whole(benchmark::State& state, const std::filesystem::path& path)
{
    time_opening(state, path, true);
    // The rows a tall picture keeps: the modern line count and the cursor's row.
    const std::vector<uint8_t> bytes = file_bytes(path);
    ansi_state counting;
    ansi_start(counting, ansi_reading::modern, nullptr, 0);
    ansi_feed(counting, bytes.data(), bytes.size());
    report_memory(state, path, ansi_line_count(counting) + 1);
}

// In the exact reading, which the other formats do not follow.
void open_other_format(benchmark::State& state, const std::filesystem::path& path)
{
    time_opening(state, path, false);
    const std::vector<uint8_t> bytes = file_bytes(path);
    const picture_file_part part =
        picture_file(bytes.data(), bytes.size(), bytes.data(), bytes.size(), bytes.size(), path);
    const text_picture picture = read_picture(part.format, bytes.data(),
                                              static_cast<size_t>(part.picture_bytes), part.sauce,
                                              NO_COLUMNS_OPTION);
    report_memory(state, path, picture.rows);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path path = largest_file_in(corpus_folder());
    if (path.empty()) {
        std::fprintf(stderr, "bench_tall_picture: no corpus files (set BRINDLECAP_CORPUS)\n");
        return 1;
    }
    benchmark::RegisterBenchmark(("open_whole/" + path.filename().string()).c_str(), open_whole,
                                 path)
        ->Unit(benchmark::kMillisecond);
    // The format corpus lies beside the ANSI one; a run without it measures ANSI alone.
    const std::filesystem::path other = largest_file_in(corpus_folder() / ".." / "formats" / "files");
    if (!other.empty())
        benchmark::RegisterBenchmark(("open_other_format/" + other.filename().string()).c_str(),
                                     open_other_format, other)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
