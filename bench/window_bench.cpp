// The window host's figures, on whatever X display DISPLAY names (run it
// under xvfb-run): the program itself runs in the window host, keys come from
// a second thread as window events at moments the program does not choose,
// and the host's record of presented frames gives the times.
//
//   xvfb-run -a -s "-screen 0 1024x768x24" build-bench/bench/bench_window
//
// - key to frame: PgDn and PgUp, each when the viewer has long been waiting;
//   from the event's arrival to the first frame that shows the jump.
// - a Cheap scroll at speed 1 held down: frames presented a second, and
//   retraces missed between them.
// - CPU (utime + stime, in clock ticks) while idle for 10 s and while
//   scrolling; the peak resident set.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/vga.h"
#include "host/window/window_host.h"
#include "program/shell/shell.h"

namespace {

constexpr int KEY_SAMPLES = 40;
constexpr int SCROLL_ROWS = 20;
constexpr int IDLE_SECONDS = 10;

struct program_left {};

// Leaves by throwing, so the figures can be read after the program's end.
class MeasuredWindowHost : public WindowHost {
public:
    static std::unique_ptr<MeasuredWindowHost> open(std::string& problem)
    {
        std::unique_ptr<MeasuredWindowHost> host(new MeasuredWindowHost());
        if (!host->create(problem)) return nullptr;
        return host;
    }
    [[noreturn]] void leave(int) override
    {
        close_window();
        throw program_left{};
    }
    // Set while the program waits for a key with none queued, once the frame
    // it drew has been shown (at the retrace it was due for): the host then
    // sleeps with nothing due, and its record may be read.
    std::atomic<bool> waiting{false};
    std::atomic<int> keys_read{0};
    int read_key_byte() override
    {
        if (!key_waiting()) {
            wait_for_retrace();
            waiting = true;
        }
        int key = WindowHost::read_key_byte();
        waiting = false;
        ++keys_read;
        return key;
    }
};

void push_key(SDL_Keycode key)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

long cpu_ticks()
{
    std::ifstream stat("/proc/self/stat");
    std::string field;
    long utime = 0, stime = 0;
    for (int index = 1; stat >> field; ++index) {
        if (index == 14) utime = std::stol(field);
        if (index == 15) stime = std::stol(field);
    }
    return utime + stime;
}

std::string picture(int rows)
{
    std::string bytes;
    for (int row = 0; row < rows; ++row)
        bytes += "\x1b[" + std::to_string(31 + row % 7) + "mrow " + std::to_string(row) + "\r\n";
    return bytes;
}

void sleep_ms(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Until the program waits for a key and the frame it drew has been shown.
void wait_until_waiting(MeasuredWindowHost& host)
{
    while (!host.waiting) sleep_ms(1);
}

uint64_t host_now(MeasuredWindowHost& host) { return host.now_microseconds(); }

// The first frame shown at or after `since_us`.
const presented_frame* first_frame_after(const WindowHost& host, uint64_t since_us)
{
    for (const presented_frame& frame : host.presented())
        if (frame.shown_us >= since_us) return &frame;
    return nullptr;
}

void measure(MeasuredWindowHost& host)
{
    wait_until_waiting(host);
    sleep_ms(500);
    // Key to frame.
    std::vector<double> latencies;
    for (int sample = 0; sample < KEY_SAMPLES; ++sample) {
        wait_until_waiting(host);
        sleep_ms(50 + sample * 7 % 23);  // a moment unrelated to the frame clock
        int reads = host.keys_read;
        uint64_t pushed = host_now(host);
        push_key(sample % 2 == 0 ? SDLK_PAGEDOWN : SDLK_PAGEUP);
        while (host.keys_read == reads) sleep_ms(1);
        wait_until_waiting(host);
        const presented_frame* shown = first_frame_after(host, pushed);
        if (shown == nullptr) {
            std::fprintf(stderr, "bench_window: no frame after key %d (%zu frames)\n", sample,
                         host.presented().size());
            continue;
        }
        latencies.push_back((shown->shown_us - pushed) / 1000.0);
    }
    if (latencies.empty()) return;
    std::sort(latencies.begin(), latencies.end());
    std::printf("| key to frame, median | %.1f ms |\n", latencies[latencies.size() / 2]);
    std::printf("| key to frame, worst of %d | %.1f ms |\n", KEY_SAMPLES, latencies.back());

    // Idle.
    long idle_start = cpu_ticks();
    sleep_ms(IDLE_SECONDS * 1000);
    std::printf("| CPU while idle, %d s | %ld ticks |\n", IDLE_SECONDS, cpu_ticks() - idle_start);

    // A held Down in Cheap at speed 1.
    push_key(SDLK_HOME);
    wait_until_waiting(host);
    size_t first = host.presented().size();
    long scroll_start = cpu_ticks();
    auto started = std::chrono::steady_clock::now();
    int reads = host.keys_read;
    for (int row = 0; row < SCROLL_ROWS; ++row) push_key(SDLK_DOWN);
    while (host.keys_read < reads + 2 * SCROLL_ROWS) sleep_ms(1);
    wait_until_waiting(host);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    long scroll_ticks = cpu_ticks() - scroll_start;
    const auto& frames = host.presented();
    uint64_t missed = 0;
    for (size_t index = first + 1; index < frames.size(); ++index)
        missed += (frames[index].frame_us - frames[index - 1].frame_us) / FRAME_MICROSECONDS - 1;
    double span = (frames.back().frame_us - frames[first].frame_us) / 1e6;
    std::printf("| Cheap scroll: frames presented | %zu in %.2f s: %.1f a second |\n",
                frames.size() - first, span, (frames.size() - first - 1) / span);
    std::printf("| Cheap scroll: retraces missed between frames | %llu |\n",
                static_cast<unsigned long long>(missed));
    std::printf("| CPU while scrolling | %ld ticks in %.2f s (%.0f%% of a core) |\n", scroll_ticks,
                seconds, scroll_ticks / (seconds * sysconf(_SC_CLK_TCK)) * 100);
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("| peak resident set | %.1f MB |\n", usage.ru_maxrss / 1024.0);
    push_key(SDLK_ESCAPE);
}

}  // namespace

int main()
{
    char folder[] = "/tmp/brindlecap-window-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) return 1;
    std::ofstream("bc3.cfg", std::ios::binary).write("\x01\x00\x00", 3);  // Cheap, 25, no frontend
    std::ofstream("rows.ans", std::ios::binary) << picture(200);
    std::string problem;
    std::unique_ptr<MeasuredWindowHost> host = MeasuredWindowHost::open(problem);
    if (!host) {
        std::fprintf(stderr, "bench_window: %s\n", problem.c_str());
        return 1;
    }
    std::printf("| window host | figure |\n|---|---|\n");
    attach_host(host.get());
    reset_console();
    std::thread driver(measure, std::ref(*host));
    char name[] = "brindlecap", argument[] = "rows.ans";
    char* argv[] = {name, argument, nullptr};
    try {
        brindlecap_main(2, argv);
    } catch (const program_left&) {
    }
    driver.join();
    unlink("bc3.cfg");
    unlink("rows.ans");
    rmdir(folder);
    return 0;
}
