// The interpreter over every picture of the corpus (its first 64000 bytes,
// as the viewer reads them): its exact reading as render_ansi, one call over
// the whole buffer into the 200-row page, and its modern one into a page of
// every row the picture uses, both fed whole; the same bytes through
// libvterm into an 80x200 screen; all in one run. Each file is one
// benchmark of each kind; a summary gives every file's figures and the
// corpus medians. Then both readings, and libvterm, are fed the corpus's
// median file (by libvterm's time over render_ansi's) in pieces of many
// sizes, and a second summary sets them beside libvterm fed whole:
//
//   bench_ansi                                   all files, then the summary
//   bench_ansi --benchmark_filter=render_ansi    the usual Google Benchmark flags
//
// The corpus folder comes as BRINDLECAP_CORPUS (compiled in) or as the
// environment variable of the same name.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <vterm.h>
}

#include "formats/ansi.h"
#include "formats/ansi_stream.h"

namespace {

struct picture {
    std::string name;
    std::vector<uint8_t> bytes;  // the first 64000 bytes of the file
};

std::vector<picture> load_corpus()
{
    const char* from_environment = std::getenv("BRINDLECAP_CORPUS");
    const std::filesystem::path folder = from_environment ? from_environment : BRINDLECAP_CORPUS;
    std::vector<picture> pictures;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes(MAX_PICTURE_BYTES);
        in.read(reinterpret_cast<char*>(bytes.data()), MAX_PICTURE_BYTES);
        bytes.resize(static_cast<size_t>(in.gcount()));
        if (bytes.empty()) continue;
        pictures.push_back({entry.path().filename().string(), std::move(bytes)});
    }
    std::sort(pictures.begin(), pictures.end(),
              [](const picture& a, const picture& b) { return a.name < b.name; });
    return pictures;
}

void set_counters(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    // Seconds per byte, shown by the reporter with SI prefixes (n = ns/byte).
    state.counters["s_per_byte"] = benchmark::Counter(
        static_cast<double>(bytes),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// render_ansi into a page of its own. The page is not cleared between
// iterations: the interpreter never reads it, and every iteration stores the
// same cells.
void render_ansi_file(benchmark::State& state, const picture* p)
{
    std::vector<uint8_t> page(PAGE_BYTES, 0);
    const uint16_t length = static_cast<uint16_t>(p->bytes.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(render_ansi(p->bytes.data(), length, page.data()));
        benchmark::ClobberMemory();
    }
    set_counters(state, p->bytes.size());
}

// The resumable interpreter in one reading, fed in pieces of `piece` bytes
// (0: the whole picture at once). Its page holds every row the reading
// reaches, counted beforehand.
void stream_file(benchmark::State& state, const picture* p, ansi_reading reading, size_t piece)
{
    ansi_state counting;
    ansi_start(counting, reading, nullptr, 0);
    ansi_feed(counting, p->bytes.data(), p->bytes.size());
    const int32_t rows =
        reading == ansi_reading::exact ? PAGE_ROWS : std::max(ansi_line_count(counting) + 1, 1);
    std::vector<uint8_t> page(static_cast<size_t>(rows) * PAGE_ROW_BYTES, 0);
    const size_t size = p->bytes.size();
    if (piece == 0) piece = size;
    for (auto _ : state) {
        ansi_state s;
        ansi_start(s, reading, page.data(), rows);
        for (size_t at = 0; at < size; at += piece) {
            ansi_feed(s, p->bytes.data() + at, std::min(piece, size - at));
        }
        benchmark::DoNotOptimize(s.highest_row);
        benchmark::ClobberMemory();
    }
    set_counters(state, size);
}

void modern_file(benchmark::State& state, const picture* p)
{
    stream_file(state, p, ansi_reading::modern, 0);
}

// libvterm with its screen layer (cells kept, no callbacks but a sink for
// its replies), 200 rows of 80 columns. Each iteration starts from a hard
// reset, as each render_ansi call starts afresh; the reset (tens of
// microseconds, more than many whole pictures take us) is left out of the
// time, which covers vterm_input_write alone.
void discard_output(const char*, size_t, void*) {}

VTerm* new_vterm()
{
    VTerm* vt = vterm_new(PAGE_ROWS, PAGE_COLUMNS);
    vterm_output_set_callback(vt, discard_output, nullptr);
    vterm_screen_reset(vterm_obtain_screen(vt), 1);
    return vt;
}

// libvterm fed in pieces of `piece` bytes (0: the whole picture at once).
void libvterm_pieces(benchmark::State& state, const picture* p, size_t piece)
{
    VTerm* vt = new_vterm();
    VTermScreen* screen = vterm_obtain_screen(vt);
    const char* bytes = reinterpret_cast<const char*>(p->bytes.data());
    const size_t size = p->bytes.size();
    if (piece == 0) piece = size;
    for (auto _ : state) {
        vterm_screen_reset(screen, 1);
        const auto start = std::chrono::steady_clock::now();
        for (size_t at = 0; at < size; at += piece) {
            benchmark::DoNotOptimize(vterm_input_write(vt, bytes + at, std::min(piece, size - at)));
        }
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    vterm_free(vt);
    set_counters(state, size);
}

void libvterm_file(benchmark::State& state, const picture* p) { libvterm_pieces(state, p, 0); }

// Whether libvterm survives the picture: tried once in a child process, since
// Debian's libvterm 0.1.4 crashes on a few inputs.
bool libvterm_survives(const picture& p)
{
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        VTerm* vt = new_vterm();
        vterm_input_write(vt, reinterpret_cast<const char*>(p.bytes.data()), p.bytes.size());
        vterm_free(vt);
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Keeps every benchmark's fastest repetition for the summary, and prints as
// usual.
// The fastest is the figure least disturbed by whatever else the machine
// runs at the same time.
class summary_reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns_per_iteration;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.iterations == 0) continue;
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string& name = run.run_name.function_name;  // as registered
            const double ns = run.GetAdjustedRealTime() * multiplier(run.time_unit);
            const auto it = ns_per_iteration.find(name);
            if (it == ns_per_iteration.end() || ns < it->second) ns_per_iteration[name] = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    static double multiplier(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1.0;
        }
    }
};

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The modern reading against render_ansi and libvterm: the corpus medians
// of MB/s, and of each file's ratio.
template <typename Find>
void print_modern_medians(const std::vector<picture>& pictures, const Find& find)
{
    std::vector<double> rates, against_vterm, against_render;
    for (const picture& p : pictures) {
        const double ns = find("modern/" + p.name);
        const double theirs = find("libvterm/" + p.name);
        const double exact = find("render_ansi/" + p.name);
        if (ns <= 0 || theirs <= 0 || exact <= 0) continue;
        rates.push_back(static_cast<double>(p.bytes.size()) / ns * 1e3);
        against_vterm.push_back(theirs / ns);
        against_render.push_back(exact / ns);
    }
    if (rates.empty()) return;
    std::printf("  modern       %10.1f MB/s; the median file %.1fx libvterm (target 25x), %.2fx "
                "render_ansi\n",
                median(rates), median(against_vterm), median(against_render));
}

void print_summary(const std::vector<picture>& pictures, const summary_reporter& reporter)
{
    const auto find = [&](const std::string& key) {
        const auto it = reporter.ns_per_iteration.find(key);
        return it == reporter.ns_per_iteration.end() ? -1.0 : it->second;
    };
    std::vector<double> ours_mbs, theirs_mbs, ours_ns, theirs_ns, ratios;
    std::printf("\n%-58s %8s %10s %10s %10s %10s %8s\n", "file", "bytes", "ours MB/s", "ours ns/B",
                "vterm MB/s", "vterm ns/B", "ratio");
    for (const picture& p : pictures) {
        const double ours = find("render_ansi/" + p.name);
        const double theirs = find("libvterm/" + p.name);
        if (ours <= 0 || theirs <= 0) continue;
        const double bytes = static_cast<double>(p.bytes.size());
        const double ours_rate = bytes / ours * 1e3;  // bytes per ns -> MB/s
        const double theirs_rate = bytes / theirs * 1e3;
        ours_mbs.push_back(ours_rate);
        theirs_mbs.push_back(theirs_rate);
        ours_ns.push_back(ours / bytes);
        theirs_ns.push_back(theirs / bytes);
        ratios.push_back(theirs / ours);
        std::printf("%-58.58s %8zu %10.1f %10.3f %10.1f %10.3f %8.1f\n", p.name.c_str(),
                    p.bytes.size(), ours_rate, ours / bytes, theirs_rate, theirs / bytes,
                    theirs / ours);
    }
    if (ours_mbs.empty()) return;
    const double m_ours = median(ours_mbs);
    const double m_theirs = median(theirs_mbs);
    std::printf("\ncorpus median over the %zu files both ran:\n", ours_mbs.size());
    std::printf("  render_ansi  %10.1f MB/s  %8.3f ns/byte\n", m_ours, median(ours_ns));
    std::printf("  libvterm     %10.1f MB/s  %8.3f ns/byte\n", m_theirs, median(theirs_ns));
    std::printf(
        "  the median file's ratio: %.1fx; ratio of the medians (MB/s): %.1fx (target 25x on "
        "both)\n",
        median(ratios), m_ours / m_theirs);
    print_modern_medians(pictures, find);
}

// The file whose ratio of libvterm's time to render_ansi's is the corpus
// median: the one the pieces are timed on. Empty when either did not run.
std::string median_file(const std::vector<picture>& pictures, const summary_reporter& reporter)
{
    std::vector<std::pair<double, std::string>> ratios;
    for (const picture& p : pictures) {
        const auto ours = reporter.ns_per_iteration.find("render_ansi/" + p.name);
        const auto theirs = reporter.ns_per_iteration.find("libvterm/" + p.name);
        if (ours == reporter.ns_per_iteration.end() || theirs == reporter.ns_per_iteration.end())
            continue;
        ratios.emplace_back(theirs->second / ours->second, p.name);
    }
    if (ratios.empty()) return {};
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2].second;
}

// Piece sizes the readings are fed in on the median file: every size up to
// a few, the quick steps' lookahead (32) either side, and larger ones.
constexpr size_t PIECE_SIZES[] = {1, 2, 3, 5, 8, 13, 16, 31, 32, 33, 64, 100, 256, 1000, 4096};
constexpr const char* PIECE_READINGS[] = {"exact", "modern", "libvterm"};

std::string pieces_name(const char* reading, size_t piece, const std::string& file)
{
    return std::string(reading) + "_in_" + std::to_string(piece) + "/" + file;
}

void register_pieces(const picture& p)
{
    for (size_t piece : PIECE_SIZES) {
        benchmark::RegisterBenchmark(pieces_name("exact", piece, p.name).c_str(),
                                     [piece](benchmark::State& state, const picture* q) {
                                         stream_file(state, q, ansi_reading::exact, piece);
                                     },
                                     &p);
        benchmark::RegisterBenchmark(pieces_name("modern", piece, p.name).c_str(),
                                     [piece](benchmark::State& state, const picture* q) {
                                         stream_file(state, q, ansi_reading::modern, piece);
                                     },
                                     &p);
        benchmark::RegisterBenchmark(pieces_name("libvterm", piece, p.name).c_str(),
                                     [piece](benchmark::State& state, const picture* q) {
                                         libvterm_pieces(state, q, piece);
                                     },
                                     &p)
            ->UseManualTime();
    }
}

// Each piece size against libvterm fed the whole file, and against libvterm
// fed the same pieces.
void print_pieces(const picture& p, const summary_reporter& reporter)
{
    const auto find = [&](const std::string& key) {
        const auto it = reporter.ns_per_iteration.find(key);
        return it == reporter.ns_per_iteration.end() ? -1.0 : it->second;
    };
    const double whole = find("libvterm/" + p.name);
    const double bytes = static_cast<double>(p.bytes.size());
    std::printf("\nthe median file, %s (%zu bytes), fed in pieces: ns a byte, then times libvterm "
                "fed whole / fed the same pieces (target 25x):\n",
                p.name.c_str(), p.bytes.size());
    std::printf("  %8s %10s %16s %10s %16s %10s\n", "piece", "exact", "x libvterm", "modern",
                "x libvterm", "libvterm");
    const auto row = [&](const char* label, double exact, double modern, double theirs) {
        std::printf("  %8s %10.3f %7.1f / %6.1f %10.3f %7.1f / %6.1f %10.3f\n", label, exact / bytes,
                    whole / exact, theirs / exact, modern / bytes, whole / modern, theirs / modern,
                    theirs / bytes);
    };
    row("whole", find("render_ansi/" + p.name), find("modern/" + p.name), whole);
    double lowest[2] = {1e300, 1e300};
    for (size_t piece : PIECE_SIZES) {
        double ns[3];
        for (int r = 0; r < 3; ++r) ns[r] = find(pieces_name(PIECE_READINGS[r], piece, p.name));
        for (int r = 0; r < 2; ++r) lowest[r] = std::min(lowest[r], whole / ns[r]);
        row(std::to_string(piece).c_str(), ns[0], ns[1], ns[2]);
    }
    std::printf("  lowest over the piece sizes, against libvterm fed whole: exact %.1fx, modern "
                "%.1fx\n",
                lowest[0], lowest[1]);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<picture> pictures = load_corpus();
    if (pictures.empty()) {
        std::fprintf(stderr, "bench_ansi: no corpus files (set BRINDLECAP_CORPUS)\n");
        return 1;
    }
    for (const picture& p : pictures) {
        benchmark::RegisterBenchmark(("render_ansi/" + p.name).c_str(), render_ansi_file, &p);
        benchmark::RegisterBenchmark(("modern/" + p.name).c_str(), modern_file, &p);
        if (libvterm_survives(p)) {
            benchmark::RegisterBenchmark(("libvterm/" + p.name).c_str(), libvterm_file, &p)
                ->UseManualTime();
        } else {
            std::fprintf(stderr, "bench_ansi: libvterm crashes on %s; left out of the comparison\n",
                         p.name.c_str());
        }
    }

    // Three repetitions of each unless told otherwise; the summary takes the
    // fastest of them.
    std::vector<char*> arguments(argv, argv + argc);
    bool repetitions_given = false;
    for (char* argument : arguments) {
        if (std::strncmp(argument, "--benchmark_repetitions", 23) == 0) repetitions_given = true;
    }
    char default_repetitions[] = "--benchmark_repetitions=3";
    if (!repetitions_given) arguments.push_back(default_repetitions);
    argc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    summary_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_summary(pictures, reporter);
    // Then both readings in pieces of many sizes, on the median file.
    const std::string median = median_file(pictures, reporter);
    for (const picture& p : pictures) {
        if (p.name != median) continue;
        register_pieces(p);
        benchmark::RunSpecifiedBenchmarks(&reporter, "_in_[0-9]+/");
        print_pieces(p, reporter);
    }
    benchmark::Shutdown();
    return 0;
}
