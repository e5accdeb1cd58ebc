#include "png_export/png_export.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "formats/cp437_text.h"

#include "files/links.h"
#include "packs/pack_reader.h"
#include "png_export/output_file.h"
#include "png_export/picture_image.h"

namespace {

constexpr int FONT_HEIGHTS = 3;  // 16, 14 and 8 scan lines

struct export_job {
    std::string picture;  // as messages name it: "pack.zip:NAME" for a file in a pack
    std::string image;
    std::string refused;  // why the image must not be written, or empty
    std::string pack;     // the pack the picture is a file of, or empty
    std::string entry;    // its name in the pack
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
    // No thread could be made for the signals: the workers look for one
    // between pictures.
    bool signals_polled = false;
};

void say(export_run& run, const std::string& line)
{
    std::string shown = "brindlecap: " + shown_text(line) + "\n";
    std::lock_guard<std::mutex> hold(run.say_lock);
    std::fputs(shown.c_str(), stderr);
}

const vga_font* shared_font(export_run& run, int height)
{
    lazy_font& entry = run.fonts[height == FONT_HEIGHT_25_ROWS ? 0
                                 : height == FONT_HEIGHT_EGA   ? 2
                                                               : 1];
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
    if (picture_own_font(page, own)) return &own;
    if (run.jobs.size() > 1) return shared_font(run, height);
    std::string problem;
    if (load_vga_font_glyphs(height, characters_shown(page), own, problem)) return &own;
    say(run, problem);
    return nullptr;
}

// A pack's author chose the names of its images, not the user: they never
// replace a file that is there already unless the user asked (--force).
existing_file image_rule(const export_run& run, const export_job& job)
{
    return job.pack.empty() || run.options.force ? existing_file::replace : existing_file::keep;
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
    bool loaded = job.pack.empty() ? load_picture(job.picture, picture, problem)
                                   : load_pack_picture(job.pack, job.entry, picture, problem);
    if (!loaded) {
        say(run, job.picture + ": " + problem);
        return false;
    }
    picture_page page = interpret_picture(picture, run.options.columns);
    for (const std::string& note : picture_notes(picture, page))
        say(run, job.picture + ": " + note);
    // A vga_font is large (512 glyphs of 32 lines); one a picture, not a thread's stack.
    auto own_font = std::make_unique<vga_font>();
    const vga_font* font =
        font_for(run, page, picture_font_height(picture, run.options.rows), *own_font);
    if (font == nullptr) return false;
    std::vector<uint8_t> png;
    bool stretch = run.options.aspect && picture_stretched(picture);
    if (!encode_picture(page, *font, picture_dots(picture, page, run.options.dots), stretch, png,
                        problem) ||
        !write_whole_file(job.image, png, problem, image_rule(run, job))) {
        say(run, job.image + ": " + problem);
        return false;
    }
    return true;
}

// A picture that finds too little memory fails alone, as any other failure.
bool export_or_fail(export_run& run, const export_job& job)
{
    try {
        return export_picture(run, job);
    } catch (const std::bad_alloc&) {
        say(run, job.picture + ": " + std::strerror(ENOMEM));
        return false;
    }
}

void work(export_run& run)
{
    for (size_t index = run.next++; index < run.jobs.size(); index = run.next++) {
        if (!export_or_fail(run, run.jobs[index])) run.failed = true;
        if (run.signals_polled) end_if_signalled();
    }
}

// As many helpers as are wanted and the system gives: a thread that cannot
// be made (a process limit, no address space for its stack) leaves the
// work to those there are, down to the main thread alone.
std::vector<std::thread> start_helpers(export_run& run, unsigned wanted)
{
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(wanted);
        for (unsigned helper = 0; helper < wanted; ++helper)
            helpers.emplace_back(work, std::ref(run));
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return helpers;
}

// A pack stands for its files, in name order, each a picture of its own;
// one that cannot be read, or holds nothing, is one refused job, and so is
// the rest of one whose listing was cut short.
void plan_pack_jobs(const std::string& pack, const std::string& output, std::vector<export_job>& jobs)
{
    pack_listing listing;
    std::string problem;
    if (list_pack({pack, nullptr, 0}, listing, problem) && listing.entries.empty())
        problem = "the pack holds no files";
    if (problem.empty() && output.empty() && !make_image_folder(pack_image_folder(pack), problem))
        problem = "cannot make " + pack_image_folder(pack) + ": " + problem;
    if (!problem.empty()) {
        jobs.push_back({pack, {}, problem, {}, {}});
        return;
    }
    for (const pack_entry& entry : listing.entries) {
        jobs.push_back({pack + ":" + entry.name, pack_image_path(pack, entry.name, output), {}, pack,
                        entry.name});
    }
    if (!listing.cut_short.empty()) jobs.push_back({pack, {}, listing.cut_short, {}, {}});
}

// Each picture's image path, refused where it would overwrite a picture
// or an image another picture of this run writes (the first one keeps it).
std::vector<export_job> plan_jobs(const png_options& options)
{
    std::vector<export_job> jobs;
    for (const std::string& picture : options.files) {
        if (is_pack_name(picture)) {
            plan_pack_jobs(picture, options.output, jobs);
        } else {
            jobs.push_back({picture, image_path(picture, options.output), {}, {}, {}});
        }
    }
    std::set<std::string> images;
    for (export_job& job : jobs) {
        if (!job.refused.empty()) continue;
        if (is_one_of(job.image, options.files))
            job.refused = "its image " + job.image + " would overwrite a picture";
        else if (!images.insert(job.image).second)
            job.refused = "its image " + job.image + " is also another picture's";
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
    return printable_field(text, descriptor_text_encoding(STDERR_FILENO));
}

int run_png_export(const png_options& options)
{
    if (!options.output.empty() && is_foreign_link(options.output)) {
        std::fprintf(stderr, "brindlecap: %s: %s\n", shown_text(options.output).c_str(),
                     FOREIGN_LINK);
        return EXPORT_SOME_FAILED;
    }
    bool several = options.files.size() > 1 ||
                   std::any_of(options.files.begin(), options.files.end(),
                               [](const std::string& file) { return is_pack_name(file); });
    if (several && !options.output.empty() && !is_folder(options.output)) {
        std::fprintf(stderr, "brindlecap: %s is no folder, and several pictures are named\n",
                     shown_text(options.output).c_str());
        return EXPORT_USAGE_MISTAKE;
    }
    export_run run{options, plan_jobs(options), {}, {}, {}, {}, false};
    run.signals_polled = !remove_temporary_files_on_signals();
    unsigned threads = options.jobs != 0 ? options.jobs : available_cores();
    threads = static_cast<unsigned>(std::min<size_t>(threads, run.jobs.size()));
    std::vector<std::thread> helpers = start_helpers(run, threads - 1);
    work(run);
    for (std::thread& helper : helpers) helper.join();
    return run.failed ? EXPORT_SOME_FAILED : EXPORT_ALL_WRITTEN;
}
