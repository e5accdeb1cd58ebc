// brindlecap --png as a user runs it: where images go, what fails and how,
// an interrupted run, and images decoded again and compared, dot by dot,
// with the page the interpreter made and the fonts' own glyphs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spng.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "formats/author_code.h"
#include "formats/picture_readers.h"
#include "formats/text_picture.h"
#include "packs/pack_reader.h"
#include "pixels/palette.h"
#include "pixels/reference_glyphs.h"
#include "png_export/picture_image.h"
#include "png_export/png_options.h"
#include "support/pack_writer.h"
#include "support/sanitizer.h"
#include "support/sauce_block.h"
#include "support/scratch_folder.h"
#include "support/tmux.h"

namespace {

constexpr unsigned EXPORT_TIME_LIMIT_SECONDS = 60;

struct run_result {
    int status = -1;  // exit status, or 128 + signal
    std::string errors;
};

// How the export is run: a signal sent that many milliseconds after the
// start (none when negative), and what the child sets up before it becomes
// the export (limits, a user, the environment).
struct run_setup {
    int signal_after = -1;
    int signal_number = SIGINT;
    std::function<void()> in_child;
    std::vector<std::string> run_options;  // the command line's words before --png
};

// Runs `brindlecap --png ARGUMENTS` as a user runs it, stdout and stderr
// into one pipe, which is what the result holds.
run_result export_pngs(const std::vector<std::string>& arguments, const run_setup& setup = {})
{
    int channel[2];
    if (pipe(channel) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        // An export that waits for ever ends with SIGALRM, failing the test.
        alarm(EXPORT_TIME_LIMIT_SECONDS);
        dup2(channel[1], STDOUT_FILENO);
        dup2(channel[1], STDERR_FILENO);
        close(channel[0]);
        const struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        if (setup.in_child) setup.in_child();
        std::vector<std::string> words = {BRINDLECAP_BINARY};
        words.insert(words.end(), setup.run_options.begin(), setup.run_options.end());
        words.push_back("--png");
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(channel[1]);
    if (setup.signal_after >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(setup.signal_after));
        kill(child, setup.signal_number);
    }
    run_result result;
    char chunk[4096];
    for (ssize_t got; (got = read(channel[0], chunk, sizeof chunk)) > 0;)
        result.errors.append(chunk, static_cast<size_t>(got));
    close(channel[0]);
    int how = 0;
    waitpid(child, &how, 0);
    result.status = WIFEXITED(how) ? WEXITSTATUS(how) : 128 + WTERMSIG(how);
    return result;
}

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> sorted_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct decoded_image {
    size_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// False when the file is not a whole, valid PNG.
bool decode_png(const std::string& path, decoded_image& image)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), spng_ctx_free);
    spng_ihdr header{};
    size_t size = 0;
    if (spng_set_png_buffer(context.get(), bytes.data(), bytes.size()) != 0 ||
        spng_get_ihdr(context.get(), &header) != 0 ||
        spng_decoded_image_size(context.get(), SPNG_FMT_RGB8, &size) != 0)
        return false;
    image.width = header.width;
    image.height = header.height;
    image.rgb.resize(size);
    return spng_decode_image(context.get(), image.rgb.data(), size, SPNG_FMT_RGB8, 0) == 0;
}

// ---- Where images go.

TEST(PngCommand, WritesBesideThePictureIntoAFolderOrAsTheNamedFile)
{
    ScratchFolder folder;
    folder.write("a.ans", "\x1b[31mA");
    folder.write("b.ans", "B\r\nB");
    std::filesystem::create_directory("out");

    EXPECT_EQ(export_pngs({"a.ans", "b.ans"}).status, 0);
    EXPECT_TRUE(folder.exists("a.ans.png") && folder.exists("b.ans.png"));

    EXPECT_EQ(export_pngs({"-o", "out", "a.ans", "b.ans"}).status, 0);
    EXPECT_EQ(names_in("out"), (std::vector<std::string>{"a.ans.png", "b.ans.png"}));

    EXPECT_EQ(export_pngs({"-o", "single.png", "b.ans"}).status, 0);
    decoded_image image;
    ASSERT_TRUE(decode_png("single.png", image));
    EXPECT_EQ(image.width, 720u);
    EXPECT_EQ(image.height, 32u);  // two rows of 16 scan lines

    EXPECT_EQ(export_pngs({"--dots", "8", "--rows", "50", "-o", "small.png", "b.ans"}).status, 0);
    ASSERT_TRUE(decode_png("small.png", image));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 16u);  // two rows of 8
}

TEST(PngCommand, MistakesAndFailuresAreOneLineEachAndTheRestGoOn)
{
    ScratchFolder folder;
    const std::string picture = "\x1b[32mgreen";
    folder.write("a.ans", picture);
    folder.write("c.ans", "C");
    const std::string hostile = "\x1b]2;owned\x07.ans";

    run_result result = export_pngs({"a.ans", "missing.ans", hostile, "c.ans"});
    EXPECT_EQ(result.status, 1);
    // One line each, in whichever order the jobs met them.
    EXPECT_EQ(
        sorted_lines(result.errors),
        (std::vector<std::string>{"brindlecap: \\x1B]2;owned\\x07.ans: No such file or directory",
                                  "brindlecap: missing.ans: No such file or directory"}));
    EXPECT_TRUE(folder.exists("a.ans.png") && folder.exists("c.ans.png"));

    // An input is never overwritten, by -o nor by another picture's image.
    result = export_pngs({"-o", "a.ans", "a.ans"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("would overwrite a picture"), std::string::npos) << result.errors;
    EXPECT_EQ(folder.read("a.ans"), picture);
    folder.write("a.ans.png", "not yet a picture");
    result = export_pngs({"a.ans", "a.ans.png"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(folder.read("a.ans.png"), "not yet a picture");

    // Usage mistakes stop before any work.
    result = export_pngs({"-o", "one.png", "a.ans", "c.ans"});
    EXPECT_EQ(result.status, 2);
    EXPECT_FALSE(folder.exists("one.png"));
    result = export_pngs({"--dots", "10", "a.ans"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors.rfind("brindlecap: option --dots needs 8 or 9\nusage: ", 0), 0u)
        << result.errors;
}

TEST(PngCommand, AnUnwritableFolderFailsEachImageAndLeavesNothing)
{
    ScratchFolder folder;
    folder.write("a.ans", "A");
    // The superuser may write anywhere a mode allows nothing; /proc takes no
    // new files from anyone.
    std::string out = folder.path() + "/locked";
    std::filesystem::create_directory(out);
    chmod(out.c_str(), 0555);
    if (geteuid() == 0) out = "/proc";
    run_result result = export_pngs({"-o", out, "a.ans"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors.rfind("brindlecap: " + out + "/a.ans.png: ", 0), 0u) << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1);
    if (out != "/proc") {
        EXPECT_TRUE(names_in(out).empty());
    }
}

// Only plain files are pictures: a FIFO with no writer is not waited on and
// a device is not read, each one line while the others go on.
TEST(PngCommand, OnlyPlainFilesAreRead)
{
    ScratchFolder folder;
    folder.write("b.ans", "B");
    folder.write("c.ans", "C");
    ASSERT_EQ(mkfifo("fifo.ans", 0600), 0);
    std::filesystem::create_directory("out");
    run_result result = export_pngs({"-o", "out", "b.ans", "fifo.ans", "/dev/zero", "c.ans"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(sorted_lines(result.errors),
              (std::vector<std::string>{"brindlecap: /dev/zero: not a plain file",
                                        "brindlecap: fifo.ans: not a plain file"}));
    EXPECT_EQ(names_in("out"), (std::vector<std::string>{"b.ans.png", "c.ans.png"}));
}

std::string rows_of_shades()
{
    std::string picture;
    for (int row = 0; row < 200; ++row)
        picture += "\x1b[" + std::to_string(30 + row % 8) + ";4" + std::to_string(row % 8) + "m" +
                   std::string(79, static_cast<char>(0xB0 + row % 3)) + (row < 199 ? "\r\n" : "");
    return picture;
}

// Only whole images of 200 rows, and nothing else.
void expect_only_whole_images(const std::string& folder)
{
    for (const std::string& name : names_in(folder)) {
        EXPECT_EQ(name[0], 'p') << name;
        EXPECT_EQ(name.substr(name.size() - 8), ".ans.png") << name;
        decoded_image image;
        EXPECT_TRUE(decode_png(folder + "/" + name, image)) << name;
        EXPECT_EQ(image.height, 200u * 16) << name;
    }
}

// However early or late the run is stopped, and by whichever signal that
// ends a process (but SIGKILL), the folder holds only whole images: no
// temporary file and no half image.
TEST(PngCommand, AStoppedRunLeavesNoStrayFile)
{
    ScratchFolder folder;
    const std::string picture = rows_of_shades();
    std::vector<std::string> arguments = {"-o", "out", "--jobs", "2"};
    constexpr int PICTURES = 60;
    for (int index = 0; index < PICTURES; ++index)
        arguments.push_back(folder.write("p" + std::to_string(index) + ".ans", picture));
    struct stop_case {
        int signal_number;
        std::vector<int> delays;
    };
    const stop_case cases[] = {
        {SIGINT, {0, 5, 20, 40, 80, 160}},
        {SIGTERM, {20, 80}},
        {SIGUSR1, {20, 80}},
        {SIGUSR2, {20, 80}},
        {SIGPROF, {20, 80}},
        {SIGALRM, {20, 80}},
        {SIGQUIT, {20, 80}},
        {SIGPIPE, {20, 80}},
        {SIGRTMIN, {20, 80}},
    };
    for (const stop_case& c : cases)
        for (int delay : c.delays) {
            std::filesystem::remove_all("out");
            std::filesystem::create_directory("out");
            run_result result = export_pngs(arguments, {delay, c.signal_number, {}, {}});
            SCOPED_TRACE(testing::Message()
                         << strsignal(c.signal_number) << " after " << delay << " ms");
            EXPECT_TRUE(result.status == 128 + c.signal_number || result.status == 0)
                << result.status;
            expect_only_whole_images("out");
        }
}

// A file-size limit fails the image that passes it, as a full disk would:
// one line, the temporary file gone, the other pictures written.
TEST(PngCommand, AFileSizeLimitFailsOnlyTheImageThatPassesIt)
{
    ScratchFolder folder;
    folder.write("p-big.ans", rows_of_shades());
    folder.write("p-small.ans", "S");
    constexpr rlim_t LIMIT_BYTES = 8 * 1024;  // as `ulimit -f 8`
    run_setup limited;
    limited.in_child = [] {
        const struct rlimit limit = {LIMIT_BYTES, LIMIT_BYTES};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    std::filesystem::create_directory("out");
    run_result result = export_pngs({"-o", "out", "p-big.ans", "p-small.ans"}, limited);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "brindlecap: out/p-big.ans.png: File too large\n");
    EXPECT_EQ(names_in("out"), std::vector<std::string>{"p-small.ans.png"});
}

// The image's height follows the author code the viewer finds: before the
// SAUCE block (where -A puts it in a file that has one), and never a 1Ah
// that stands in a SAUCE field.
TEST(PngCommand, RowsFollowTheAuthorCodeBeforeTheSauceBlock)
{
    ScratchFolder folder;
    uint8_t text[AUTHOR_RECORD_AUTHOR_BYTES] = {'A', 'n', 'n'};
    uint8_t record[AUTHOR_RECORD_BYTES];
    build_author_record(record, text, 1, text, 0);
    const std::string fifty_rows(reinterpret_cast<char*>(record), sizeof record);
    sauce_fields crew;
    sauce_fields forged;
    forged.group = "Cre\x1a";  // 63 bytes from the end of a block without 1Ah
    forged.end_of_file = false;
    struct rows_case {
        const char* name;
        std::string file;
        size_t height;
    };
    const rows_case cases[] = {
        {"author code, then SAUCE", "X\r\nY" + fifty_rows + sauce_block(crew), 2 * 8},
        {"author code alone", "X\r\nY" + fifty_rows, 2 * 8},
        {"1Ah in the SAUCE group", "X\r\nY" + sauce_block(forged), 2 * 16},
    };
    for (const rows_case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("p.ans", c.file);
        ASSERT_EQ(export_pngs({"-o", "p.png", "p.ans"}).status, 0);
        decoded_image image;
        ASSERT_TRUE(decode_png("p.png", image));
        EXPECT_EQ(image.height, c.height);
    }
}

TEST(PngCommand, SauceChoosesTheDotsTheFontAndTheStretch)
{
    ScratchFolder folder;
    struct Case {
        const char* what;
        uint8_t flags;
        const char* font;
        std::vector<std::string> options;
        size_t width, height;
        std::vector<std::string> run_options = {};  // before --png
        const char* variable = nullptr;             // BRINDLECAP_OPTIONS
    } cases[] = {
        {"letter spacing 8", 0x02, "", {}, 640, 16},
        {"letter spacing 9", 0x04, "", {}, 720, 16},
        {"--dots overrides SAUCE", 0x02, "", {"--dots", "9"}, 720, 16},
        {"--dots as a run option", 0x02, "", {}, 720, 16, {"--dots=9"}},
        {"--dots from BRINDLECAP_OPTIONS", 0x04, "", {}, 640, 16, {}, "--dots=8"},
        {"the export's own --dots wins", 0x04, "", {"--dots", "9"}, 720, 16, {}, "--dots=8"},
        {"stretch is only drawn with --aspect", 0x0A, "", {}, 640, 16},
        {"stretch with --aspect: 6 lines for 5", 0x0A, "", {"--aspect"}, 640, 20},
        {"square with --aspect stays", 0x12, "", {"--aspect"}, 640, 16},
        {"IBM EGA: 8x14", 0x02, "IBM EGA", {}, 640, 14},
        {"IBM VGA50: 8x8", 0x02, "IBM VGA50", {}, 640, 8},
        {"IBM VGA 437 is IBM VGA", 0x02, "IBM VGA 437", {}, 640, 16},
        {"a font not to be had: the VGA's", 0x02, "Amiga Topaz 1", {}, 640, 16},
    };
    for (const Case& c : cases) {
        sauce_fields fields;
        fields.flags = c.flags;
        std::string record = sauce_block(fields);
        record.replace(record.size() - 22, std::strlen(c.font), c.font);
        std::string picture = folder.write("p.ans", std::string("Hi") + record);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-o", folder.path() + "/p.png", picture});
        run_setup setup;
        setup.run_options = c.run_options;
        const char* variable = c.variable;
        if (variable != nullptr)
            setup.in_child = [variable] { setenv("BRINDLECAP_OPTIONS", variable, 1); };
        ASSERT_EQ(export_pngs(arguments, setup).status, 0) << c.what;
        decoded_image image;
        ASSERT_TRUE(decode_png(folder.path() + "/p.png", image)) << c.what;
        EXPECT_EQ(image.width, c.width) << c.what;
        EXPECT_EQ(image.height, c.height) << c.what;
    }
}

// The export's own program, which the thumbnailer entry runs.
std::string png_program()
{
    return std::filesystem::path(BRINDLECAP_BINARY).parent_path() / "brindlecap-png";
}

// The thumbnailer entry's command line, run as a file manager runs it: %s
// the size, %i the input file, %o the image to write. Its standard output
// goes to `standard_output`; the result holds its standard error.
// `first` runs in the same shell before it (a limit, as `ulimit -v`).
run_result run_thumbnailer(const std::string& size, const std::string& input,
                           const std::string& output,
                           const std::string& standard_output = "/dev/null",
                           const std::string& first = "")
{
    std::ifstream entry(std::string(BRINDLECAP_SOURCE_DIR) + "/data/brindlecap.thumbnailer");
    std::string line, exec;
    while (std::getline(entry, line))
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    EXPECT_EQ(exec.rfind("brindlecap-png ", 0), 0u) << exec;
    std::string command = "'" + png_program() + "'" + exec.substr(std::strlen("brindlecap-png"));
    for (auto [code, value] : {std::pair<std::string, std::string>{"%s", size},
                               {"%i", "'" + input + "'"},
                               {"%o", "'" + output + "'"}}) {
        size_t at = command.find(code);
        EXPECT_NE(at, std::string::npos) << code;
        if (at != std::string::npos) command.replace(at, code.size(), value);
    }
    run_result result;
    if (!first.empty()) command = first + "; " + command;
    FILE* errors = popen((command + " 2>&1 >>'" + standard_output + "'").c_str(), "r");
    if (errors == nullptr) return result;
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, errors)) > 0;)
        result.errors.append(chunk, got);
    int how = pclose(errors);
    result.status = WIFEXITED(how) ? WEXITSTATUS(how) : 128 + WTERMSIG(how);
    return result;
}

TEST(Thumbnailer, TheTopOfThePictureSizePixelsWideAndAtMostAsTall)
{
    ScratchFolder folder;
    std::string tall;
    for (int row = 0; row < 60; ++row) tall += "\x1b[1;3" + std::to_string(row % 8) + "mrow\r\n";
    sauce_fields eight;
    eight.flags = 0x02;
    struct Case {
        const char* what;
        std::string picture;
        std::string size;
        size_t width, height;
    } cases[] = {
        {"a long picture: its top square", tall, "128", 128, 128},
        {"one row at 9 dots: 720 x 16", "Hi", "256", 256, 5},
        {"one row at 8 dots: 640 x 16", "Hi" + sauce_block(eight), "128", 128, 3},
        {"larger than the picture", "Hi", "1024", 1024, 22},
    };
    for (const Case& c : cases) {
        std::string input = folder.write("art.ans", c.picture);
        std::string output = folder.path() + "/thumb.png";
        ASSERT_EQ(run_thumbnailer(c.size, input, output).status, 0) << c.what;
        decoded_image image;
        ASSERT_TRUE(decode_png(output, image)) << c.what;
        EXPECT_EQ(image.width, c.width) << c.what;
        EXPECT_EQ(image.height, c.height) << c.what;
    }
    std::filesystem::remove(folder.path() + "/thumb.png");
    EXPECT_NE(
        run_thumbnailer("128", folder.path() + "/missing.ans", folder.path() + "/thumb.png").status,
        0);
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/thumb.png")) << "nothing half written";
    EXPECT_NE(run_thumbnailer("0", folder.path() + "/art.ans", folder.path() + "/thumb.png").status,
              0);
}

// A line names the file at fault: the picture when it cannot be read, the
// image when it cannot be written; the export's lines as the thumbnailer's.
TEST(Thumbnailer, MessagesNameTheFileAtFault)
{
    ScratchFolder folder;
    folder.write("h.ans", "Hi\r\n");
    folder.write("log", "kept\n");
    std::filesystem::create_directory("sub");
    const std::string own_output =
        ": the export's own standard input, output or error, so no image is written over it\n";
    struct Case {
        const char* input;
        const char* output;
        std::string said;
        bool exported_too;  // -o a folder is a place for the export's image
    } cases[] = {
        {"missing.ans", "t.png", "brindlecap: missing.ans: No such file or directory\n", true},
        {"sub", "t.png", "brindlecap: sub: not a plain file\n", true},
        {"h.ans", "sub", "brindlecap: sub: not a plain file, so no image is written over it\n",
         false},
        {"h.ans", "nofolder/t.png", "brindlecap: nofolder/t.png: No such file or directory\n",
         true},
        {"h.ans", "/dev/stdout", "brindlecap: /dev/stdout" + own_output, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        run_result thumbnail = run_thumbnailer("64", c.input, c.output, "log");
        EXPECT_EQ(thumbnail.status, 1);
        EXPECT_EQ(thumbnail.errors, c.said);
        EXPECT_EQ(folder.read("log"), "kept\n");
        if (!c.exported_too) continue;
        run_setup logged;
        logged.in_child = [] { dup2(open("log", O_WRONLY | O_APPEND), STDOUT_FILENO); };
        run_result exported = export_pngs({c.input, "-o", c.output}, logged);
        EXPECT_EQ(exported.status, 1);
        EXPECT_EQ(exported.errors, c.said);
        EXPECT_EQ(folder.read("log"), "kept\n");
    }
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"h.ans", "log", "sub"}));
}

// The thumbnailer writes its image by the export's rules: never over the
// picture it reads (by any name), with the permissions the umask leaves.
TEST(Thumbnailer, NeverWritesOverItsPictureAndHonoursTheUmask)
{
    ScratchFolder folder;
    const std::string picture = "Hi\r\n";
    folder.write("mine.ans", picture);
    ASSERT_EQ(link("mine.ans", "also.png"), 0);
    for (const char* output : {"mine.ans", "also.png", "./mine.ans"}) {
        run_result result = run_thumbnailer("64", "mine.ans", output);
        EXPECT_EQ(result.status, 1) << output;
        EXPECT_EQ(result.errors, "brindlecap: " + std::string(output) +
                                     ": the picture itself, so no image is written over it\n");
        EXPECT_EQ(folder.read("mine.ans"), picture) << output;
    }
    for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
        mode_t before = umask(mask);
        run_result result = run_thumbnailer("64", "mine.ans", "t.png");
        umask(before);
        EXPECT_EQ(result.status, 0) << result.errors;
        struct stat image {};
        ASSERT_EQ(stat("t.png", &image), 0);
        EXPECT_EQ(image.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
        std::filesystem::remove("t.png");
    }
}

// TERM while the thumbnail is written (strace holds the write part way,
// after its temporary file is made): no temporary file stays beside OUT.
TEST(Thumbnailer, AStoppedThumbnailLeavesNoStrayFile)
{
    if (std::system("command -v strace >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is needed to hold the write part way";
    ScratchFolder folder;
    folder.write("h.ans", rows_of_shades());
    pid_t tracer = fork();
    if (tracer == 0) {
        alarm(EXPORT_TIME_LIMIT_SECONDS);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // no leak check under a tracer
        execlp("strace", "strace", "-qq", "-o", "/dev/null", "-e", "trace=fchmod", "-e",
               "inject=fchmod:delay_exit=1000000", png_program().c_str(), "--thumbnail", "64",
               "h.ans", "out.png", static_cast<char*>(nullptr));
        _exit(127);
    }
    auto temporary_stands = [] {
        for (const std::string& name : names_in("."))
            if (name.rfind(".out.png.", 0) == 0) return true;
        return false;
    };
    for (int wait = 0; wait < 1000 && !temporary_stands(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(temporary_stands()) << "the thumbnail never began";
    const std::string id = std::to_string(tracer);
    std::ifstream children("/proc/" + id + "/task/" + id + "/children");
    pid_t thumbnailer = 0;
    ASSERT_TRUE(children >> thumbnailer);
    ASSERT_EQ(kill(thumbnailer, SIGTERM), 0);
    int how = 0;
    waitpid(tracer, &how, 0);
    EXPECT_TRUE(WIFSIGNALED(how) && WTERMSIG(how) == SIGTERM) << how;
    EXPECT_EQ(names_in("."), std::vector<std::string>{"h.ans"});
}

// A picture of 4096 columns is 32768 dots wide: the thumbnail paints a
// text row of it at a time, so that it fits in what a small thumbnail
// needs. It painted the whole top square at once (a quarter of a gigabyte
// here, 1 GB for 2048 rows) and ended in std::bad_alloc under a limit.
TEST(Thumbnailer, AVeryWidePictureTakesLittleMemory)
{
    if (ADDRESS_SANITIZER)
        GTEST_SKIP() << "the sanitizer reserves more address space than a limit allows";
    ScratchFolder folder;
    constexpr int COLUMNS = 4096, ROWS = 512;
    std::string xbin(reinterpret_cast<const char*>(XBIN_SIGNATURE), sizeof XBIN_SIGNATURE);
    for (int value : {COLUMNS, ROWS})
        xbin += {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    xbin += {16, 0};  // 16 lines a glyph; no palette, no font, not compressed
    for (int cell = 0; cell < COLUMNS * ROWS; ++cell) xbin += "\xDB\x1F";  // bright white blocks
    folder.write("wide.xb", xbin);
    constexpr int LIMIT_KIB = 150 * 1024;  // as `ulimit -v`
    run_result result = run_thumbnailer("64", "wide.xb", "thumb.png", "/dev/null",
                                        "ulimit -v " + std::to_string(LIMIT_KIB));
    ASSERT_EQ(result.status, 0) << result.errors;
    decoded_image image;
    ASSERT_TRUE(decode_png("thumb.png", image));
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 16u) << "its top: 8192 lines of 32768 dots";
    EXPECT_EQ(image.rgb, std::vector<uint8_t>(image.rgb.size(), 0xFF)) << "every pixel white";
}

// Each thumbnail pixel is the mean of the dots under it: full blocks (whose
// ninth dot repeats the eighth) in white and in blue, each followed by a
// black cell, so that a channel mixed up or summed wrong shows.
TEST(Thumbnailer, EachPixelIsTheMeanOfTheDotsUnderIt)
{
    ScratchFolder folder;
    std::string row;
    for (int cell = 0; cell < 80; ++cell)
        row += cell % 2 == 0 ? (cell % 4 == 0 ? "\x1b[1;37m\xDB" : "\x1b[0;34m\xDB") : " ";
    const std::string input = folder.write("blocks.ans", row);
    const std::string output = folder.path() + "/thumb.png";
    // 720 dots to 40 pixels: 18 dots, a block and a black cell, each.
    ASSERT_EQ(run_thumbnailer("40", input, output).status, 0);
    decoded_image image;
    ASSERT_TRUE(decode_png(output, image));
    ASSERT_EQ(image.width, 40u);
    ASSERT_EQ(image.height, 1u);
    for (size_t x = 0; x < 40; ++x) {
        SCOPED_TRACE(x);
        // Half white (FFh), half black; then half blue (00h, 00h, AAh).
        const uint8_t* pixel = &image.rgb[x * 3];
        const uint8_t expected[3] = {static_cast<uint8_t>(x % 2 == 0 ? 0x80 : 0),
                                     static_cast<uint8_t>(x % 2 == 0 ? 0x80 : 0),
                                     static_cast<uint8_t>(x % 2 == 0 ? 0x80 : 0x55)};
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 3),
                  std::vector<uint8_t>(expected, expected + 3));
    }
}

// ---- Against Debian's ansilove, where both draw the file's own font.

// Whether a program is on the PATH.
bool on_path(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The format corpus's pictures that carry a font and a palette of their
// own: every Artworx and iCE Draw file, and XBin files whose flags say so.
std::vector<std::string> own_font_pictures(const std::string& folder)
{
    constexpr size_t XBIN_FLAGS_AT = 10;
    constexpr uint8_t XBIN_FONT_FLAG = 0x02;
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        const std::string extension = entry.path().extension().string();
        std::ifstream in(path, std::ios::binary);
        std::string head(XBIN_FLAGS_AT + 1, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        const bool xbin_font = extension == ".xb" && head.rfind("XBIN\x1a", 0) == 0 &&
                               (static_cast<uint8_t>(head[XBIN_FLAGS_AT]) & XBIN_FONT_FLAG) != 0;
        if (extension == ".adf" || extension == ".idf" || xbin_font) found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Both draw these formats in 8-dot letters of the file's font and in its
// palette: the images must agree pixel for pixel, in size and in colour.
TEST(PngPeer, XBinArtworxAndIceDrawPicturesMatchAnsilovePixelForPixel)
{
    if (!on_path("ansilove")) GTEST_SKIP() << "ansilove (Debian package) is not installed";
    const std::string formats = std::string(BRINDLECAP_CORPUS) + "/../formats/files";
    if (!std::filesystem::is_directory(formats)) GTEST_SKIP() << "the format corpus is not here";
    const std::vector<std::string> pictures = own_font_pictures(formats);
    ASSERT_GE(pictures.size(), 3u) << "an XBin, an Artworx and an iCE Draw picture at least";
    ScratchFolder folder;
    for (const std::string& picture : pictures) {
        SCOPED_TRACE(picture);
        const std::string ours = folder.path() + "/ours.png", peer = folder.path() + "/peer.png";
        ASSERT_EQ(export_pngs({"-o", ours, picture}).status, 0);
        ASSERT_EQ(std::system(("ansilove -o '" + peer + "' '" + picture + "' >/dev/null").c_str()),
                  0);
        decoded_image our_image, peer_image;
        ASSERT_TRUE(decode_png(ours, our_image));
        ASSERT_TRUE(decode_png(peer, peer_image));
        ASSERT_EQ(our_image.width, peer_image.width);
        ASSERT_EQ(our_image.height, peer_image.height);
        size_t differing = 0;
        for (size_t at = 0; at < our_image.rgb.size(); at += 3)
            if (std::memcmp(&our_image.rgb[at], &peer_image.rgb[at], 3) != 0) ++differing;
        EXPECT_EQ(differing, 0u) << "pixels of " << our_image.width << "x" << our_image.height;
    }
}

// ---- Where no image may go.

constexpr uid_t NOBODY = 65534;

const std::string NOT_PLAIN = ": not a plain file, so no image is written over it\n";
const std::string FOREIGN = ": a link of another user's, not followed\n";

mode_t type_of(const std::string& path)
{
    struct stat entry {};
    return lstat(path.c_str(), &entry) == 0 ? entry.st_mode & S_IFMT : 0;
}

// An image replaces only a plain file: a FIFO, a folder, a link to anything
// else is refused in one line and left as it was, never renamed over. A
// link of the user's own to a plain file is written through.
TEST(PngCommand, AnImageReplacesOnlyAPlainFile)
{
    ScratchFolder folder;
    folder.write("pic.ans", "P");
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    std::filesystem::create_directory("folder.png");
    // The export's own standard output: a pipe here.
    ASSERT_EQ(symlink("/proc/self/fd/1", "stdout"), 0);
    ASSERT_EQ(symlink("fifo", "to-fifo"), 0);
    for (const char* name : {"fifo", "stdout", "to-fifo"}) {
        std::string target = folder.path() + "/" + name;
        mode_t before = type_of(target);
        run_result result = export_pngs({"-o", target, "pic.ans"});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.errors, "brindlecap: " + target + NOT_PLAIN);
        EXPECT_EQ(type_of(target), before) << name;
    }
    run_result result = export_pngs({"-o", "folder.png/", "pic.ans"});
    EXPECT_EQ(result.status, 0) << "a folder takes the image inside: " << result.errors;
    EXPECT_TRUE(folder.exists("folder.png/pic.ans.png"));

    folder.write("real.png", "old");
    ASSERT_EQ(symlink("real.png", "mine.png"), 0);
    EXPECT_EQ(export_pngs({"-o", "mine.png", "pic.ans"}).status, 0);
    EXPECT_EQ(type_of("mine.png"), S_IFLNK);
    decoded_image image;
    EXPECT_TRUE(decode_png("real.png", image));
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"fifo", "folder.png", "mine.png", "pic.ans",
                                                       "real.png", "stdout", "to-fifo"}));
}

// As root, `-o /dev/null` would have put a PNG file in the place of the
// system's null device.
TEST(PngCommand, ADeviceIsNeverReplaced)
{
    if (geteuid() != 0) GTEST_SKIP() << "only the superuser can make a device node (mknod)";
    ScratchFolder folder;
    folder.write("pic.ans", "P");
    ASSERT_EQ(mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0);
    std::string target = folder.path() + "/null";
    run_result result = export_pngs({"-o", target, "pic.ans"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "brindlecap: " + target + NOT_PLAIN);
    EXPECT_EQ(type_of(target), S_IFCHR);
}

// A link another user planted in a folder others may write is not
// followed, as -o's folder nor as the image's name: the superuser's image
// never lands where that user pointed.
TEST(PngCommand, AnotherUsersLinkIsNotFollowed)
{
    if (geteuid() != 0) GTEST_SKIP() << "only the superuser can plant another user's links";
    ScratchFolder folder;
    folder.write("small.ans", "S");
    std::filesystem::create_directory("victim");
    folder.write("victim/small.ans.png", "the victim's");
    std::filesystem::create_directory("shared");
    chmod("shared", 01777);
    ASSERT_EQ(symlink((folder.path() + "/victim").c_str(), "shared/outdir"), 0);
    ASSERT_EQ(symlink((folder.path() + "/victim/small.ans.png").c_str(), "shared/small.ans.png"),
              0);
    ASSERT_EQ(lchown("shared/outdir", NOBODY, NOBODY), 0);
    ASSERT_EQ(lchown("shared/small.ans.png", NOBODY, NOBODY), 0);
    for (const std::string output : {"shared/outdir", "shared/outdir/", "shared"}) {
        run_result result = export_pngs({"-o", output, "small.ans"});
        EXPECT_EQ(result.status, 1) << output;
        std::string refused = output == "shared" ? "shared/small.ans.png" : output;
        EXPECT_EQ(result.errors, "brindlecap: " + refused + FOREIGN);
        EXPECT_EQ(folder.read("victim/small.ans.png"), "the victim's") << output;
    }
    EXPECT_EQ(type_of("shared/small.ans.png"), S_IFLNK);
}

// Nor is one on the way to the image: a folder below the link, or a
// picture reached through it (its image goes beside it). The user's own
// link on the way is followed.
TEST(PngCommand, AnotherUsersLinkOnTheWayIsNotFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: only the superuser can plant another user's links";
    ScratchFolder folder;
    folder.write("small.ans", "S");
    std::filesystem::create_directories("victim/sub");
    std::filesystem::create_directory("shared");
    chmod("shared", 01777);
    ASSERT_EQ(symlink((folder.path() + "/victim").c_str(), "shared/outdir"), 0);
    ASSERT_EQ(lchown("shared/outdir", NOBODY, NOBODY), 0);
    folder.write("victim/sub/pic.ans", "P");
    const struct {
        std::vector<std::string> arguments;
        std::string image;
    } cases[] = {
        {{"-o", "shared/outdir/sub", "small.ans"}, "shared/outdir/sub/small.ans.png"},
        {{"-o", "shared/outdir//sub/x.png", "small.ans"}, "shared/outdir//sub/x.png"},
        {{"shared/outdir/sub/pic.ans"}, "shared/outdir/sub/pic.ans.png"},
    };
    for (const auto& c : cases) {
        run_result result = export_pngs(c.arguments);
        EXPECT_EQ(result.status, 1) << c.image;
        EXPECT_EQ(result.errors, "brindlecap: " + c.image +
                                     ": on the way, shared/outdir is a link of another user's, "
                                     "not followed\n");
    }
    EXPECT_EQ(names_in("victim/sub"), std::vector<std::string>{"pic.ans"});
    ASSERT_EQ(symlink((folder.path() + "/victim").c_str(), "mine"), 0);
    EXPECT_EQ(export_pngs({"-o", "mine/sub", "small.ans"}).status, 0);
    EXPECT_TRUE(folder.exists("victim/sub/small.ans.png"));
}

// A name for the export's own standard output (its descriptor through
// /proc, or a link to that) is refused, never renamed over: the file the
// output was appended to keeps what it held, and what comes after.
TEST(PngCommand, TheExportsOwnOutputIsNeverReplaced)
{
    ScratchFolder folder;
    folder.write("pic.ans", "P");
    ASSERT_EQ(symlink("/proc/self/fd/1", "stdout"), 0);
    const std::string log = folder.write("log", "kept\n");
    run_setup appended;
    appended.in_child = [&log] {
        int output = open(log.c_str(), O_WRONLY | O_APPEND);
        dup2(output, STDOUT_FILENO);
    };
    for (const std::string& target : {folder.path() + "/stdout", std::string("/proc/self/fd/1")}) {
        run_result result = export_pngs({"-o", target, "pic.ans"}, appended);
        EXPECT_EQ(result.status, 1) << target;
        EXPECT_EQ(result.errors, "brindlecap: " + target +
                                     ": the export's own standard input, output or error, so no "
                                     "image is written over it\n");
        EXPECT_EQ(folder.read("log"), "kept\n") << target;
        EXPECT_EQ(type_of("stdout"), S_IFLNK);
    }
}

// A temporary name adds to the image's; where that passes the longest name
// a folder takes, the temporary one is cut instead, so every image whose
// own name fits is written.
TEST(PngCommand, EveryImageWhoseNameFitsIsWritten)
{
    ScratchFolder folder;
    long longest = pathconf(".", _PC_NAME_MAX);
    ASSERT_GT(longest, 16);
    auto picture_named = [](size_t bytes) { return std::string(bytes - 4, 'n') + ".ans"; };
    for (size_t bytes : {static_cast<size_t>(longest) - 11, static_cast<size_t>(longest) - 4}) {
        std::string name = picture_named(bytes);
        folder.write(name, "N");
        run_result result = export_pngs({name});
        EXPECT_EQ(result.status, 0) << bytes << ": " << result.errors;
        EXPECT_TRUE(folder.exists(name + ".png")) << bytes;
    }
    // One byte more and the image's own name does not fit: one line.
    std::string name = picture_named(static_cast<size_t>(longest) - 3);
    folder.write(name, "N");
    run_result result = export_pngs({name});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "brindlecap: " + name + ".png: File name too long\n");
    EXPECT_EQ(names_in(".").size(), 5u) << "three pictures, two images, no temporary file";
}

void expect_both_images(const run_result& result)
{
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(names_in("out"), (std::vector<std::string>{"p1.ans.png", "p2.ans.png"}));
}

// Threads that cannot be made leave the work to the main thread: here no
// thread's stack fits in the address space.
TEST(PngCommand, WithoutRoomForThreadsTheMainOneDoesTheWork)
{
    if (ADDRESS_SANITIZER)
        GTEST_SKIP() << "the sanitizer reserves more address space than a limit allows";
    ScratchFolder folder;
    folder.write("p1.ans", "1");
    folder.write("p2.ans", "2");
    std::filesystem::create_directory("out");
    run_setup no_room;
    no_room.in_child = [] {
        // A thread's stack is as large as the stack limit; the address
        // space holds the program, not one such stack.
        constexpr rlim_t STACK_BYTES = rlim_t{1} << 30;
        constexpr rlim_t ADDRESS_SPACE_BYTES = rlim_t{768} << 20;
        const struct rlimit stack = {STACK_BYTES, STACK_BYTES};
        const struct rlimit space = {ADDRESS_SPACE_BYTES, ADDRESS_SPACE_BYTES};
        setrlimit(RLIMIT_STACK, &stack);
        setrlimit(RLIMIT_AS, &space);
    };
    expect_both_images(export_pngs({"--jobs", "2", "-o", "out", "p1.ans", "p2.ans"}, no_room));
}

// Whether user nobody may run the program where it was built: a build in a
// folder only its owner may enter (as mktemp -d makes) is out of reach.
bool nobody_can_run_the_program()
{
    pid_t child = fork();
    if (child == 0) {
        bool reached = setgid(NOBODY) == 0 && setuid(NOBODY) == 0 &&
                       access(BRINDLECAP_BINARY, X_OK) == 0;
        _exit(reached ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The same where the user may have no more processes (`ulimit -u 1`).
TEST(PngCommand, WithoutProcessesToSpareTheMainOneDoesTheWork)
{
    if (geteuid() != 0) GTEST_SKIP() << "only the superuser can run the export as user nobody";
    if (!nobody_can_run_the_program())
        GTEST_SKIP() << "user nobody cannot run " << BRINDLECAP_BINARY
                     << ": a folder on the way is closed to others";
    if (ADDRESS_SANITIZER)
        GTEST_SKIP() << "the leak checker needs a thread of its own at the end, which the limit "
                        "refuses";
    ScratchFolder folder;
    chmod(folder.path().c_str(), 0777);
    folder.write("p1.ans", "1");
    folder.write("p2.ans", "2");
    std::filesystem::create_directory("out");
    chmod("out", 0777);
    run_setup one_process;
    one_process.in_child = [] {
        const struct rlimit one = {1, 1};
        if (setgid(NOBODY) != 0 || setuid(NOBODY) != 0 || setrlimit(RLIMIT_NPROC, &one) != 0)
            _exit(126);
    };
    expect_both_images(export_pngs({"--jobs", "2", "-o", "out", "p1.ans", "p2.ans"}, one_process));
}

// Names in messages: characters that hide or reorder text are spelt out,
// and a line end is shown escaped so that a name cannot forge a line, as in
// every message of the program.
TEST(PngCommand, NamesInMessagesShowHidingCharactersEscaped)
{
    ScratchFolder folder;
    run_setup utf8;
    utf8.in_child = [] { setenv("LC_ALL", "C.UTF-8", 1); };
    run_result result = export_pngs(
        {"\u202Eevil\u200B\u2028.ans", "caf\u00e9.ans", "x\nbrindlecap: forged.ans"}, utf8);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(sorted_lines(result.errors),
              (std::vector<std::string>{
                  "brindlecap: \\u202Eevil\\u200B\\u2028.ans: No such file or directory",
                  "brindlecap: caf\u00e9.ans: No such file or directory",
                  "brindlecap: x\\nbrindlecap: forged.ans: No such file or directory"}));
}

// ---- Images against the page.

// The colour the VGA shows at dot (x, y) of the page, from the cell's
// attribute and the font's own glyph: blink drawn visible on its dark
// background (bright with iCE colours), the ninth dot repeating the eighth
// only for C0h-DFh.
const uint8_t* expected_colour(const picture_page& page, const reference_glyphs& glyphs, int height,
                               int dots, size_t x, size_t y)
{
    const uint8_t* cell = page.cells.data() + (y / height) * PAGE_ROW_BYTES + (x / dots) * 2;
    int dot = static_cast<int>(x % dots), line = static_cast<int>(y % height);
    uint8_t character = cell[0], attribute = cell[1];
    bool joined = character >= 0xC0 && character <= 0xDF;
    bool set = dot < 8 ? glyphs[character][line][dot] : joined && glyphs[character][line][7];
    uint8_t background = page.ice_colours ? attribute >> 4 : (attribute >> 4) & 0x07;
    return VGA_PALETTE[set ? attribute & 0x0F : background];
}

void expect_image_is_page(const std::string& picture_path, const std::string& image_path, int dots)
{
    loaded_picture picture;
    std::string problem;
    ASSERT_TRUE(load_picture(picture_path, picture, problem)) << problem;
    picture_page page = interpret_picture(picture);
    int height = picture_font_height(picture, FOLLOW_AUTHOR_CODE_ROWS);
    reference_glyphs glyphs;
    ASSERT_TRUE(draw_reference_glyphs(height, glyphs));
    decoded_image image;
    ASSERT_TRUE(decode_png(image_path, image)) << image_path;
    ASSERT_EQ(image.width, static_cast<size_t>(80 * dots));
    ASSERT_EQ(image.height, static_cast<size_t>(page.rows * height));
    for (size_t y = 0; y < image.height; ++y)
        for (size_t x = 0; x < image.width; ++x) {
            const uint8_t* wanted = expected_colour(page, glyphs, height, dots, x, y);
            const uint8_t* got = image.rgb.data() + (y * image.width + x) * 3;
            ASSERT_TRUE(std::equal(wanted, wanted + 3, got))
                << picture_path << " at " << x << "," << y;
        }
}

TEST(PngCommand, ImagesDecodeToTheInterpretersPage)
{
    ScratchFolder folder;
    // Blink (visible, on the dark background), bright colours, line drawing.
    folder.write("blink.ans", "\x1b[5;1;33;44mBLINK\x1b[0m \xC4\xC4\xC5\xB3\r\n\x1b[7mrev");
    // The same with iCE colours: the background bright, nothing hidden.
    std::string sauce(128, '\0');
    sauce.replace(0, 7, "SAUCE00");
    sauce[94] = 1;   // a character picture
    sauce[105] = 1;  // iCE colours
    folder.write("ice.ans", "\x1b[5;1;33;44mICE\x1a" + sauce);
    std::vector<std::pair<std::string, int>> pictures = {{folder.path() + "/blink.ans", 9},
                                                         {folder.path() + "/ice.ans", 8}};
    const std::string corpus = BRINDLECAP_CORPUS;
    for (const char* name : {"adv__adverts__agency.ans", "raa__demo__ansi__CC-ICE1.ICE",
                             "itm__corpus__input__JD-CH01.ANS"})
        if (std::filesystem::exists(corpus + "/" + name))
            pictures.push_back({corpus + "/" + name, pictures.size() % 2 ? 8 : 9});
    for (const auto& [path, dots] : pictures) {
        std::string image = folder.path() + "/image.png";
        ASSERT_EQ(export_pngs({"--dots", std::to_string(dots), "-o", image, path}).status, 0);
        expect_image_is_page(path, image, dots);
    }
}

// ---- The other formats.

// An XBin of 3 x 2 cells in a font of its own (4 lines: 'A' full, 'B'
// empty) and a palette of its own (colour 1 pure red, 2 pure green).
std::string own_font_xbin()
{
    std::string file = std::string("XBIN\x1a\x03\x00\x02\x00\x04\x03", 11);
    std::string palette(48, '\0');
    palette[3] = 63;
    palette[7] = 63;
    std::string font(256 * 4, '\0');
    font.replace('A' * 4, 4, std::string(4, '\xff'));
    return file + palette + font + "A\x21" "B\x21" "A\x12" "B\x12" "A\x01" "B\x01";
}

TEST(PngCommand, OtherFormatsAreDrawnWholeInTheirOwnPaletteFontAndWidth)
{
    ScratchFolder folder;
    std::string xbin = folder.write("own.xb", own_font_xbin());
    std::string image = folder.path() + "/own.png";
    run_result run = export_pngs({"-o", image, xbin});
    ASSERT_EQ(run.status, 0) << run.errors;
    decoded_image decoded;
    ASSERT_TRUE(decode_png(image, decoded));
    // The font's own height, and 8 dots: its tools drew in the card's 8-dot modes.
    ASSERT_EQ(decoded.width, 3u * 8);
    ASSERT_EQ(decoded.height, 2u * 4);
    auto pixel = [&](size_t x, size_t y) {
        const uint8_t* rgb = decoded.rgb.data() + (y * decoded.width + x) * 3;
        return std::vector<uint8_t>(rgb, rgb + 3);
    };
    const std::vector<uint8_t> red = {0xFF, 0, 0}, green = {0, 0xFF, 0};
    EXPECT_EQ(pixel(3, 2), red) << "'A' in colour 1";
    EXPECT_EQ(pixel(8 + 3, 2), green) << "'B' on colour 2";
    EXPECT_EQ(pixel(16 + 7, 3), green) << "'A' in colour 2";
    EXPECT_EQ(pixel(8 + 7, 4 + 3), red) << "'B' on colour 1";

    // Binary text as wide as --columns says, at the card's 9 dots.
    std::string bin = folder.write("wide.bin", std::string("A\x07" "B\x07" "C\x07", 6));
    run = export_pngs({"--columns", "3", "-o", image, bin});
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_TRUE(decode_png(image, decoded));
    EXPECT_EQ(decoded.width, 3u * 9);
    EXPECT_EQ(decoded.height, 16u);

    // From BRINDLECAP_OPTIONS too, the command line's winning.
    run_setup in_variable;
    in_variable.in_child = [] { setenv("BRINDLECAP_OPTIONS", "--columns=2", 1); };
    run = export_pngs({"-o", image, bin}, in_variable);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_TRUE(decode_png(image, decoded));
    EXPECT_EQ(decoded.width, 2u * 9);
    run = export_pngs({"--columns", "3", "-o", image, bin}, in_variable);
    ASSERT_TRUE(decode_png(image, decoded));
    EXPECT_EQ(decoded.width, 3u * 9);
    // And as a run option before --png.
    run_setup before_png;
    before_png.run_options = {"--columns", "1"};
    run = export_pngs({"-o", image, bin}, before_png);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_TRUE(decode_png(image, decoded));
    EXPECT_EQ(decoded.width, 1u * 9);
}

TEST(PngCommand, EveryFileOfTheFormatCorpusIsDrawn)
{
    const std::string corpus = std::string(BRINDLECAP_CORPUS) + "/../formats/files";
    if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no format corpus at " << corpus;
    ScratchFolder folder;
    std::vector<std::string> arguments = {"-o", folder.path()};
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
        arguments.push_back(entry.path().string());
    run_result run = export_pngs(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(names_in(folder.path()).size(), arguments.size() - 2);
}

// ---- Packs.

TEST(PngCommand, APackGivesAnImageAFileWithSafeNames)
{
    ScratchFolder folder;
    ASSERT_TRUE(write_pack("art.zip", {{"a.ans", "A"},
                                       {"sub/b.ans", "B"},
                                       {"sub_b.ans", "the same image as sub/b.ans"},
                                       {"../up.ans", "U"},
                                       {"ctl\x1b[2J.ans", "C"}}));
    std::filesystem::create_directory("out");
    run_result result = export_pngs({"art.zip", "-o", "out/"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "brindlecap: art.zip:sub_b.ans: its image out/sub_b.ans.png is also another picture's\n");
    EXPECT_EQ(names_in("out"), (std::vector<std::string>{"__up.ans.png", "a.ans.png", "ctl_[2J.ans.png",
                                                         "sub_b.ans.png"}));
    EXPECT_FALSE(folder.exists("up.ans.png"));
    decoded_image image;
    ASSERT_TRUE(decode_png("out/sub_b.ans.png", image));
    EXPECT_EQ(image.height, 16u) << "the first in name order, sub/b.ans, one row";

    // Without -o, into a folder beside the pack.
    ASSERT_TRUE(write_pack("one.7z", {{"x.ans", "X"}}));
    std::string pack = folder.read("one.7z");
    EXPECT_EQ(export_pngs({"one.7z"}).status, 0);
    EXPECT_EQ(names_in("one.7z.png"), (std::vector<std::string>{"x.ans.png"}));
    EXPECT_EQ(folder.read("one.7z"), pack);

    // A pack that cannot be read, or holds nothing, is one line.
    folder.write("broken.zip", "PK\x03\x04 cut short");
    ASSERT_TRUE(write_pack("empty.zip", {}));
    result = export_pngs({"broken.zip", "empty.zip", "-o", "out"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(sorted_lines(result.errors).size(), 2u) << result.errors;
    EXPECT_NE(result.errors.find("brindlecap: empty.zip: the pack holds no files\n"), std::string::npos);
    EXPECT_FALSE(folder.exists("broken.zip.png"));
    // A pack is several pictures: -o must then name a folder.
    EXPECT_EQ(export_pngs({"one.7z", "-o", "single.png"}).status, 2);
}

// A picture that runs past the rows a picture may hold says so, in words
// true of what it holds: a TundraDraw cell placed far below its last row
// keeps no rows between them.
TEST(PngCommand, ANoticeOfRowsDroppedCountsWhatIsTrue)
{
    ScratchFolder folder;
    const std::string header(reinterpret_cast<const char*>(TUNDRA_SIGNATURE),
                             sizeof TUNDRA_SIGNATURE);
    auto placed_far_down = [](uint32_t row) {
        std::string place = "\x01";
        for (uint32_t value : {row, uint32_t{0}})
            for (int shift = 24; shift >= 0; shift -= 8)
                place += static_cast<char>(value >> shift & 0xFF);
        return place + "X";
    };
    const size_t bound = MAX_PICTURE_CELLS / STANDARD_PICTURE_WIDTH;
    const std::string said = ": what lies past row " + std::to_string(bound) + " is dropped\n";
    struct Case {
        const char* name;
        std::string bytes;
        size_t rows;  // the image's height in rows of 16 lines
    } cases[] = {
        {"far.tnd", header + placed_far_down(0x7FFFFFFF), 1},
        {"three.tnd",
         header + std::string(3 * STANDARD_PICTURE_WIDTH, 'A') + placed_far_down(200000), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(c.name, c.bytes);
        run_result result = export_pngs({c.name, "-o", "out.png"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, "brindlecap: " + std::string(c.name) + said);
        decoded_image image;
        ASSERT_TRUE(decode_png("out.png", image));
        EXPECT_EQ(image.height, c.rows * 16);
    }
}

// A pack's author names its images, not the user: one never replaces a
// file already there (out/holiday.png of the user's own, for an entry
// "holiday") unless the user asked, with --force on the command line or in
// BRINDLECAP_OPTIONS. Names are spelt as the status panel spells them.
// The packs are written by Python's own tarfile, as another tool makes them.
TEST(PngCommand, APacksImagesReplaceNoFileThereAlreadyAndAreSafelyNamed)
{
    ScratchFolder folder;
    const std::string made = command_output(
        "python3 -c \"import tarfile, io\n"
        "def pack(path, names):\n"
        "    with tarfile.open(path, 'w', format=tarfile.GNU_FORMAT, encoding='utf-8',\n"
        "                      errors='surrogateescape') as t:\n"
        "        for n in names:\n"
        "            i = tarfile.TarInfo(n); i.size = 2; t.addfile(i, io.BytesIO(b'Hi'))\n"
        "pack('holiday.tar', ['holiday', 'new.ans'])\n"
        "pack('names.tar', ['\\u202eevil.ans', 'c1\\u009b.ans', 'sep\\u2028.ans',\n"
        "                   'bad\\udcff.ans', '\\u00fcber.ans'])\"");
    ASSERT_EQ(made, "");
    std::filesystem::create_directory("out");
    folder.write("out/holiday.png", "the user's own photograph");
    run_result result = export_pngs({"holiday.tar", "-o", "out"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors,
              "brindlecap: out/holiday.png: there already and not made by this "
              "run, so no image is written over it (--force replaces it)\n");
    EXPECT_EQ(folder.read("out/holiday.png"), "the user's own photograph");
    EXPECT_EQ(names_in("out"), (std::vector<std::string>{"holiday.png", "new.ans.png"}));
    // Asked for, on the command line or in the variable, it replaces them.
    run_setup by_option, by_variable;
    by_option.run_options = {"--force"};
    by_variable.in_child = [] { setenv("BRINDLECAP_OPTIONS", "--force", 1); };
    for (const run_setup& asked : {by_option, by_variable}) {
        folder.write("out/holiday.png", "the user's own photograph");
        result = export_pngs({"holiday.tar", "-o", "out"}, asked);
        EXPECT_EQ(result.status, 0) << result.errors;
        decoded_image image;
        EXPECT_TRUE(decode_png("out/holiday.png", image));
    }
    std::filesystem::create_directory("named");
    result = export_pngs({"names.tar", "-o", "named"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(names_in("named"), (std::vector<std::string>{"?evil.ans.png", "bad?.ans.png",
                                                           "c1?.ans.png", "sep?.ans.png",
                                                           "\xc3\xbc"
                                                           "ber.ans.png"}));
}

// The other formats in a pack: chosen by the file's name in it, drawn whole
// as far as the pack reader keeps a file, and said to be cut past that.
TEST(PngCommand, OtherFormatsInAPack)
{
    ScratchFolder folder;
    const std::string long_bin(PACK_ENTRY_HEAD_BYTES + 320 * 10, '\x07');
    ASSERT_TRUE(write_pack("art.zip", {{"own.xb", own_font_xbin()}, {"long.bin", long_bin}}));
    run_result result = export_pngs({"art.zip", "-o", folder.path()});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "brindlecap: art.zip:long.bin: only its first " +
                                 std::to_string(PACK_ENTRY_HEAD_BYTES) + " bytes are drawn\n");
    decoded_image image;
    ASSERT_TRUE(decode_png(folder.path() + "/own.xb.png", image));
    EXPECT_EQ(image.width, 3u * 8) << "its own width and 8-dot cells";
    EXPECT_EQ(image.height, 2u * 4) << "its own font's height";
    ASSERT_TRUE(decode_png(folder.path() + "/long.bin.png", image));
    EXPECT_EQ(image.width, 160u * 9);
    EXPECT_EQ(image.height, (PACK_ENTRY_HEAD_BYTES + 319) / 320 * 16u) << "a partial row is drawn";
}

}  // namespace
