// brindlecap --png as a user runs it: where images go, what fails and how,
// an interrupted run, and images decoded again and compared, dot by dot,
// with the page the interpreter made and the fonts' own glyphs.
#include <gtest/gtest.h>
#include <signal.h>
#include <spng.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "pixels/palette.h"
#include "pixels/reference_glyphs.h"
#include "png_export/picture_image.h"
#include "support/scratch_folder.h"

namespace {

struct run_result {
    int status = -1;  // exit status, or 128 + signal
    std::string errors;
};

// Runs `brindlecap --png ARGUMENTS` with stderr captured; `interrupt_after`
// sends SIGINT to the export that many milliseconds after the start.
run_result export_pngs(const std::vector<std::string>& arguments, int interrupt_after = -1)
{
    int channel[2];
    if (pipe(channel) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        dup2(channel[1], STDERR_FILENO);
        close(channel[0]);
        std::vector<std::string> words = {BRINDLECAP_BINARY, "--png"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(channel[1]);
    if (interrupt_after >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(interrupt_after));
        kill(child, SIGINT);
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
    EXPECT_EQ(sorted_lines(result.errors),
              (std::vector<std::string>{"brindlecap: ?]2;owned?.ans: No such file or directory",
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

// However early or late the run is stopped, the folder holds only whole
// images: no temporary file and no half image.
TEST(PngCommand, AnInterruptedRunLeavesNoStrayFile)
{
    ScratchFolder folder;
    std::string picture;
    for (int row = 0; row < 200; ++row)
        picture += "\x1b[" + std::to_string(30 + row % 8) + ";4" + std::to_string(row % 8) + "m" +
                   std::string(79, static_cast<char>(0xB0 + row % 3)) + "\r\n";
    std::vector<std::string> arguments = {"-o", "out", "--jobs", "2"};
    constexpr int PICTURES = 60;
    for (int index = 0; index < PICTURES; ++index)
        arguments.push_back(folder.write("p" + std::to_string(index) + ".ans", picture));
    for (int delay : {0, 5, 20, 40, 80, 160}) {
        std::filesystem::remove_all("out");
        std::filesystem::create_directory("out");
        run_result result = export_pngs(arguments, delay);
        SCOPED_TRACE(testing::Message() << "interrupted after " << delay << " ms");
        EXPECT_TRUE(result.status == 128 + SIGINT || result.status == 0) << result.status;
        for (const std::string& name : names_in("out")) {
            EXPECT_EQ(name[0], 'p') << name;
            EXPECT_EQ(name.substr(name.size() - 8), ".ans.png") << name;
            decoded_image image;
            EXPECT_TRUE(decode_png("out/" + name, image)) << name;
            EXPECT_EQ(image.height, 200u * 16) << name;
        }
    }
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
    int height = picture.fifty_rows ? 8 : 16;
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

}  // namespace
