// Hostile and unusual packs met as a user meets them: made here with
// Python's own zip and tar writers (as other tools than libarchive write
// them), and read by the built program in a process of its own, under real
// limits and signals.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "packs/pack_reader.h"
#include "support/sanitizer.h"
#include "support/scratch_folder.h"
#include "support/tmux.h"

namespace {

struct run_result {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs a Python program in the folder: the packs' maker.
void python(const ScratchFolder& folder, const std::string& program)
{
    folder.write("make.py", program);
    std::string command = "cd " + shell_quoted(folder.path()) + " && python3 make.py";
    ASSERT_EQ(std::system(command.c_str()), 0) << program;
}

// The program in a session of its own (no terminal to open), as the shell
// runs it.
run_result run_program(const ScratchFolder& folder, const std::string& arguments)
{
    std::string command = "cd " + shell_quoted(folder.path()) + " && setsid " +
                          shell_quoted(BRINDLECAP_BINARY) + " " + arguments +
                          " > out 2> err < /dev/null";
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

namespace {

// An address space well over what a listing may hold, and under what the
// names of the first pack below would take whole.
constexpr rlim_t ADDRESS_SPACE_BYTES = rlim_t{320} << 20;

// A tar's extended headers spell names of any length: `count` files, each
// with a name of `length` bytes, the first five of them its number.
std::string tar_of_long_names(const char* pack, int count, int length)
{
    return "import tarfile, io\n"
           "t = tarfile.open('" +
           std::string(pack) +
           "', 'w:gz', format=tarfile.PAX_FORMAT)\n"
           "for i in range(" +
           std::to_string(count) +
           "):\n"
           "    t.addfile(tarfile.TarInfo('%05d' % i + 'n' * " +
           std::to_string(length - 5) +
           "), io.BytesIO(b''))\n"
           "t.close()\n";
}

// What a child under the address-space limit found: 0 when the listings
// were as they should be, else the first check that failed.
enum listing_check : int {
    LISTED = 0,
    LONG_NOT_READ,
    LONG_NOT_ALL_LISTED,
    LONG_NAME_NOT_CUT,
    MANY_NOT_READ,
    MANY_NOT_CUT_SHORT,
    OUT_OF_MEMORY,  // std::bad_alloc: what ended the program before
};

int check_listings_under_limit()
{
    rlimit limit{ADDRESS_SPACE_BYTES, ADDRESS_SPACE_BYTES};
    setrlimit(RLIMIT_AS, &limit);
    pack_listing listing;
    std::string problem;
    if (!list_pack({"long.tar.gz", nullptr, 0}, listing, problem)) return LONG_NOT_READ;
    if (listing.entries.size() != 2000 || !listing.cut_short.empty()) return LONG_NOT_ALL_LISTED;
    if (listing.entries.front().name != "00000" + std::string(PACK_NAME_MOST_BYTES - 5, 'n'))
        return LONG_NAME_NOT_CUT;
    if (!list_pack({"many.tar.gz", nullptr, 0}, listing, problem)) return MANY_NOT_READ;
    const size_t kept = PACK_LISTING_MOST_BYTES / (2 * PACK_NAME_MOST_BYTES);
    if (listing.entries.size() < kept * 9 / 10 || listing.entries.size() >= kept ||
        listing.cut_short != "only its first " + std::to_string(listing.entries.size()) +
                                 " files are listed: a listing holds at most 64 MiB of names")
        return MANY_NOT_CUT_SHORT;
    return LISTED;
}

// Names of 100 KB, which cost the listing 200 KB each, and more names of
// the longest length kept than a listing holds.
TEST(PackFaults, LongNamesAreCutAndTheListingIsBounded)
{
    if (ADDRESS_SANITIZER)
        GTEST_SKIP() << "the sanitizer reserves more address space than a limit allows";
    ScratchFolder folder;
    python(folder, tar_of_long_names("long.tar.gz", 2000, 100000) +
                       tar_of_long_names("many.tar.gz", 20000, 5000));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            _exit(check_listings_under_limit());
        } catch (const std::bad_alloc&) {
            _exit(OUT_OF_MEMORY);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), LISTED);
}

}  // namespace
