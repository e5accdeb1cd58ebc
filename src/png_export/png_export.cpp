#include "png_export/png_export.h"

#include <sched.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "png_export/output_file.h"
#include "png_export/picture_image.h"

namespace {

constexpr int FONT_HEIGHTS = 2;  // 16 and 8 scan lines

struct export_job {
    std::string picture;
    std::string image;
    std::string refused;  // why the image must not be written, or empty
};

// A font is rasterised the first time a picture needs it; a missing font is
// said once, and every picture needing it fails.
struct lazy_font {
    std::once_flag loaded;
    vga_font font;
    bool usable = false;
};

struct export_run {
    const png_options& options;
    std::vector<export_job> jobs;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    lazy_font fonts[FONT_HEIGHTS];
    std::mutex say_lock;
};

void say(export_run& run, const std::string& line)
{
    std::string shown = "brindlecap: " + shown_text(line) + "\n";
    std::lock_guard<std::mutex> hold(run.say_lock);
    std::fputs(shown.c_str(), stderr);
}

const vga_font* shared_font(export_run& run, int height)
{
    lazy_font& entry = run.fonts[height == FONT_HEIGHT_25_ROWS ? 0 : 1];
    std::call_once(entry.loaded, [&] {
        std::string problem;
        entry.usable = load_vga_font(height, entry.font, problem);
        if (!entry.usable) say(run, problem);
    });
    return entry.usable ? &entry.font : nullptr;
}

// The font to draw the page with. A run of one picture rasterises only the
// characters it shows (into `own`); the pictures of a larger run share
// fonts rasterised whole, once.
const vga_font* font_for(export_run& run, const picture_page& page, int height, vga_font& own)
{
    if (run.jobs.size() > 1) return shared_font(run, height);
    std::string problem;
    if (load_vga_font_glyphs(height, characters_shown(page), own, problem)) return &own;
    say(run, problem);
    return nullptr;
}

// One picture into its image; false when it failed (and was said).
bool export_picture(export_run& run, const export_job& job)
{
    if (!job.refused.empty()) {
        say(run, job.picture + ": " + job.refused);
        return false;
    }
    loaded_picture picture;
    picture.modern = run.options.modern;
    std::string problem;
    if (!load_picture(job.picture, picture, problem)) {
        say(run, job.picture + ": " + problem);
        return false;
    }
    picture_page page = interpret_picture(picture);
    for (const std::string& note : picture_notes(picture, page))
        say(run, job.picture + ": " + note);
    vga_font own_font;
    const vga_font* font =
        font_for(run, page, picture_font_height(picture, run.options.rows), own_font);
    if (font == nullptr) return false;
    std::vector<uint8_t> png;
    if (!encode_picture(page, *font, run.options.dots, png, problem) ||
        !write_whole_file(job.image, png, problem)) {
        say(run, job.image + ": " + problem);
        return false;
    }
    return true;
}

void work(export_run& run)
{
    for (size_t index = run.next++; index < run.jobs.size(); index = run.next++)
        if (!export_picture(run, run.jobs[index])) run.failed = true;
}

// Each picture's image path, refused where it would overwrite a picture
// or an image another picture of this run writes.
std::vector<export_job> plan_jobs(const png_options& options)
{
    std::vector<export_job> jobs;
    std::set<std::string> images;
    for (const std::string& picture : options.files) {
        export_job job{picture, image_path(picture, options.output), {}};
        if (is_one_of(job.image, options.files))
            job.refused = "its image " + job.image + " would overwrite a picture";
        else if (!images.insert(job.image).second)
            job.refused = "its image " + job.image + " is also another picture's";
        jobs.push_back(job);
    }
    return jobs;
}

unsigned available_cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::string shown_text(const std::string& text)
{
    std::string shown;
    std::mbstate_t state{};
    for (size_t at = 0; at < text.size();) {
        wchar_t character = 0;
        size_t length = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
        if (length == 0 || length > text.size() - at) {  // a NUL, or not a character here
            shown += '?';
            state = std::mbstate_t{};
            ++at;
            continue;
        }
        if (std::iswprint(static_cast<wint_t>(character)))
            shown.append(text, at, length);
        else
            shown += '?';
        at += length;
    }
    return shown;
}

int run_png_export(const png_options& options)
{
    if (options.files.size() > 1 && !options.output.empty() && !is_folder(options.output)) {
        std::fprintf(stderr, "brindlecap: %s is no folder, and several pictures are named\n",
                     shown_text(options.output).c_str());
        return EXPORT_USAGE_MISTAKE;
    }
    export_run run{options, plan_jobs(options), {}, {}, {}, {}};
    remove_temporary_files_on_signals();
    unsigned threads = options.jobs != 0 ? options.jobs : available_cores();
    threads = static_cast<unsigned>(std::min<size_t>(threads, run.jobs.size()));
    std::vector<std::thread> helpers;
    for (unsigned helper = 1; helper < threads; ++helper) helpers.emplace_back(work, std::ref(run));
    work(run);
    for (std::thread& helper : helpers) helper.join();
    return run.failed ? EXPORT_SOME_FAILED : EXPORT_ALL_WRITTEN;
}
