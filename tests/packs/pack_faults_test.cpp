// Hostile and unusual packs met as a user meets them: made here with
// Python's own zip and tar writers (as other tools than libarchive write
// them), and read by the built program in a process of its own, under real
// limits and signals.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "packs/pack_reader.h"
#include "support/scratch_folder.h"

namespace {

struct run_result {
    std::string out;
    std::string err;
    int status = -1;
};

std::string quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string file_content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a Python program in the folder: the packs' maker.
void python(const ScratchFolder& folder, const std::string& program)
{
    folder.write("make.py", program);
    std::string command = "cd " + quoted(folder.path()) + " && python3 make.py";
    ASSERT_EQ(std::system(command.c_str()), 0) << program;
}

// The program in a session of its own (no terminal to open), as the shell
// runs it; `limits` go before it (`ulimit -v ...;`).
run_result run_program(const ScratchFolder& folder, const std::string& arguments,
                       const std::string& limits = "")
{
    std::string command = "cd " + quoted(folder.path()) + " && (" + limits + " exec setsid " +
                          quoted(BRINDLECAP_BINARY) + " " + arguments +
                          ") > out 2> err < /dev/null";
    run_result run;
    int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = file_content(folder.path() + "/out");
    run.err = file_content(folder.path() + "/err");
    return run;
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& start)
{
    std::vector<std::string> found;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.compare(0, start.size(), start) == 0) found.push_back(line.substr(start.size()));
        at = end + 1;
    }
    return found;
}

// Python writes a name as ASCII, or as UTF-8 with the zip's UTF-8 flag; a
// name written as a DOS tool wrote it is code page 437 with no flag; a
// hostile one is flagged UTF-8 and is not.
const char* const ZIP_OF_DOS_AND_UTF8_NAMES = R"(
import zipfile
class DosName(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.filename.encode('cp437'), self.flag_bits
class FalseUtf8(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.filename.encode('latin-1'), self.flag_bits | 0x800
z = zipfile.ZipFile('names.zip', 'w')
z.writestr('\u00fcber.ans', b'Hi\r\n')
z.writestr(DosName('\u00c7a.ans'), b'Hi\r\n')
z.writestr(DosName('\u2554\u2550\u2557.ans'), b'Hi\r\n')
z.writestr('plain.ans', b'Hi\r\n')
z.writestr(FalseUtf8('bad\xff.ans'), b'Hi\r\n')
z.close()
import tarfile, io
t = tarfile.open('names.tar.gz', 'w:gz', format=tarfile.PAX_FORMAT)
for name in ['\u00fcber.ans', 'plain.ans']:
    info = tarfile.TarInfo(name)
    info.size = 4
    t.addfile(info, io.BytesIO(b'Hi\r\n'))
t.close()
import os
os.mkdir('images')
)";

TEST(PackFaults, NamesThatAreNotAsciiAreEachListed)
{
    ScratchFolder folder;
    python(folder, ZIP_OF_DOS_AND_UTF8_NAMES);
    run_result run = run_program(folder, "--info names.zip names.tar.gz");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        lines_starting(run.out, "file: "),
        (std::vector<std::string>{"names.zip:(entry 5, its name unreadable)", "names.zip:plain.ans",
                                  "names.zip:\u00c7a.ans", "names.zip:\u00fcber.ans",
                                  "names.zip:\u2554\u2550\u2557.ans", "names.tar.gz:plain.ans",
                                  "names.tar.gz:\u00fcber.ans"}))
        << run.out;

    run = run_program(folder, "--png names.zip -o images");
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* image : {"plain.ans.png", "\u00c7a.ans.png", "\u2554\u2550\u2557.ans.png",
                              "\u00fcber.ans.png", "(entry 5, its name unreadable).png"})
        EXPECT_TRUE(folder.exists(std::string("images/") + image)) << image;
}

}  // namespace

namespace {

// More plain files than a 16-bit count holds: the zip needs its 64-bit end
// record, which Python's writer gives it.
constexpr int MANY_ENTRIES = 70000;

TEST(PackFaults, APackOfMoreThan65536FilesIsReadWhole)
{
    ScratchFolder folder;
    python(folder,
           "import zipfile\n"
           "z = zipfile.ZipFile('many.zip', 'w')\n"
           "for i in range(" +
               std::to_string(MANY_ENTRIES) +
               "):\n"
               "    z.writestr('p%05d.ans' % i, b'')\n"
               "z.close()\n");
    run_result run = run_program(folder, "--info many.zip");
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> files = lines_starting(run.out, "file: ");
    ASSERT_EQ(files.size(), static_cast<size_t>(MANY_ENTRIES)) << run.err;
    EXPECT_EQ(files.back(), "many.zip:p69999.ans");

    pack_listing listing;
    std::string problem;
    ASSERT_TRUE(list_pack({folder.path() + "/many.zip", nullptr, 0}, listing, problem)) << problem;
    ASSERT_EQ(listing.entries.size(), static_cast<size_t>(MANY_ENTRIES));
    EXPECT_EQ(listing.entries.back().name, "p69999.ans");
}

}  // namespace
