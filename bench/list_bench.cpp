// The frontend's file list over a folder of 10,000 pictures: from the start
// of the run to the list on the screen, waiting for the first key (the
// program's whole start-up, the folder's search and the fields of the rows
// shown). End then shows the last entry, to see that all were listed. The pictures are the
// corpus's, copied round into a temporary folder, so that their sizes, author codes and SAUCE
// blocks are real ones.
//
//   bench_list                                 target: 0.3 s at 10,000 pictures
//   bench_list --benchmark_filter=list/1000    the usual Google Benchmark flags
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/vga.h"
#include "host/headless/headless_host.h"
#include "program/shell/file_list.h"
#include "program/shell/shell.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpus_files()
{
    const char* from_environment = std::getenv("BRINDLECAP_CORPUS");
    fs::path folder = from_environment ? from_environment : BRINDLECAP_CORPUS;
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".ans")
            files.push_back(entry.path());
    return files;
}

std::string picture_name(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "p%05d.ans", i);
    return name;
}

// A folder of `count` pictures named p00000.ans on, each a corpus picture.
fs::path folder_of_pictures(int count)
{
    fs::path folder = fs::temp_directory_path() / ("brindlecap-list-" + std::to_string(getpid()) +
                                                   "-" + std::to_string(count));
    fs::create_directories(folder);
    std::vector<fs::path> corpus = corpus_files();
    for (int i = 0; i < count && !corpus.empty(); ++i)
        fs::copy_file(corpus[static_cast<size_t>(i) % corpus.size()], folder / picture_name(i),
                      fs::copy_options::overwrite_existing);
    return folder;
}

// Notes when the list first waits for a key, the end of what is timed; the
// End key then brings the list's last entry onto its bottom row, whose name
// says whether every picture was listed.
class ListHost : public HeadlessHost {
public:
    int read_key_byte() override
    {
        if (waits_++ == 0) first_wait = std::chrono::steady_clock::now();
        const uint8_t* row = text_memory() + (LIST_TOP_ROW + LIST_ROWS - 2) * ROW_BYTES;
        bottom_name.clear();
        for (int column = FILENAME_COLUMN - 1; column < MODE_COLUMN - 1; ++column)
            if (row[column * CELL_BYTES] != ' ')
                bottom_name += static_cast<char>(row[column * CELL_BYTES]);
        return HeadlessHost::read_key_byte();
    }
    std::chrono::steady_clock::time_point first_wait;
    std::string bottom_name;

private:
    int waits_ = 0;
};

void list(benchmark::State& state)
{
    auto count = static_cast<int>(state.range(0));
    fs::path folder = folder_of_pictures(count);
    fs::path settings = fs::temp_directory_path() / ("brindlecap-list-cfg-" + std::to_string(getpid()));
    fs::create_directories(settings);
    fs::current_path(settings);
    std::FILE* config = std::fopen("bc3.cfg", "wb");
    std::fwrite("\x02\x00\x01", 1, 3, config);  // Good, 25 rows, the frontend on
    std::fclose(config);
    std::string specification = folder.string();
    for (auto _ : state) {
        ListHost host;
        attach_host(&host);
        reset_console();
        reset_program_state();
        host.add_keys({KEY_EXTENDED, SCAN_END});
        char* argv[] = {const_cast<char*>("bc"), specification.data(), nullptr};
        auto start = std::chrono::steady_clock::now();
        host.run([&] { brindlecap_main(2, argv); });
        std::chrono::duration<double> seconds = host.first_wait - start;
        state.SetIterationTime(seconds.count());
        if (host.bottom_name != picture_name(count - 1)) state.SkipWithError("not all listed");
    }
    fs::remove_all(folder);
    fs::remove_all(settings);
}

BENCHMARK(list)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
