// The directory search over a big folder: a thousand names spelt out on the
// command line that are not there as spelt, in a folder of 100,000 files.
// Each such name is searched for in another letter case, so a search that
// read the folder once a name took tens of seconds; a walk reads it once.
//
//   missing_names  1000 searches for names that match nothing
//   letter_case    1000 searches for names there in another letter case
//
// The folder is made once, under TMPDIR (default /tmp), and removed at the
// end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "console/dos.h"
#include "console/host.h"
#include "host/headless/headless_host.h"

namespace {

constexpr int FOLDER_FILES = 100000;
constexpr int SEARCHES = 1000;

// The big folder, made the current one while the benchmarks run.
class BigFolder {
public:
    BigFolder()
    {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary ? temporary : "/tmp") + "/search-bench-XXXXXX";
        path_ = mkdtemp(pattern.data());
        for (int number = 0; number < FOLDER_FILES; ++number) {
            std::string name = path_ + "/picture" + std::to_string(number) + ".ans";
            close(open(name.c_str(), O_WRONLY | O_CREAT, 0644));
        }
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~BigFolder()
    {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }

private:
    std::string path_;
    std::filesystem::path previous_;
};

HeadlessHost host;

void searches(benchmark::State& state, const char* prefix, const char* suffix)
{
    static BigFolder folder;
    attach_host(&host);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh machine for each walk: the folder is read again.
        reset_console();
        state.ResumeTiming();
        int found = 0;
        find_result result;
        for (int number = 0; number < SEARCHES; ++number) {
            std::string name = prefix + std::to_string(number) + suffix;
            found += find_first(name.c_str(), FIND_PLAIN_FILES, &result) == 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * SEARCHES);
}

void missing_names(benchmark::State& state) { searches(state, "typo", ".ans"); }
void letter_case(benchmark::State& state) { searches(state, "PICTURE", ".ANS"); }

}  // namespace

BENCHMARK(missing_names)->Unit(benchmark::kMillisecond);
BENCHMARK(letter_case)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
