#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/dos.h"
#include "console/wildcard.h"
#include "host/headless/headless_host.h"
#include "support/scratch_folder.h"

namespace {

class DosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        attach_host(&host);
        reset_console();
    }
    HeadlessHost host;
    ScratchFolder folder;
};

std::vector<std::string> walk(const char* specification)
{
    std::vector<std::string> names;
    find_result found;
    for (int more = find_first(specification, FIND_PLAIN_FILES, &found); more == 0;
         more = find_next(&found)) {
        names.push_back(found.path);
    }
    return names;
}

TEST(WildcardTest, MatchesLikeDos)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.ans", "PIC.ANS", true},
        {"*.ANS", "pic.ans", true},
        {"p?c.ans", "pic.ans", true},
        {"p?c.ans", "pc.ans", false},
        {"*.*", "readme", true},
        {"*.*", "a.b.c", true},
        {"pic.*", "pic", true},
        {"pic.*", "picture", false},
        {"*", "x", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"", "x", false},
        {"long-name-of-a-picture.ans", "LONG-NAME-OF-A-PICTURE.ANS", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
    }
}

TEST_F(DosTest, SearchFindsPlainFilesInNameOrder)
{
    folder.write("b.ans", "b");
    folder.write("A.ANS", "a");
    folder.write("c.txt", "c");
    folder.write(".hidden.ans", "h");
    mkdir("dir.ans", 0755);
    mkfifo("pipe.ans", 0644);
    EXPECT_EQ(walk("*.ans"), (std::vector<std::string>{"A.ANS", "b.ans"}));
    EXPECT_EQ(walk("?.*"), (std::vector<std::string>{"A.ANS", "b.ans", "c.txt"}));
    EXPECT_TRUE(walk("*.zip").empty());
}

TEST_F(DosTest, SearchWithADirectoryPartKeepsItInThePath)
{
    mkdir("sub", 0755);
    folder.write("sub/one.ans", "1");
    find_result found;
    ASSERT_EQ(find_first("sub/*.ANS", FIND_PLAIN_FILES, &found), 0);
    EXPECT_EQ(found.name, "one.ans");
    EXPECT_EQ(found.path, "sub/one.ans");
    EXPECT_EQ(find_next(&found), FIND_NO_MORE);
    EXPECT_EQ(find_first("missing/*", FIND_PLAIN_FILES, &found), FIND_NO_MORE);
}

TEST_F(DosTest, HandleReadTakesTheWholeCount)
{
    std::string bytes(70000, 'x');
    folder.write("big", bytes);
    int handle = dos_open_read("big");
    ASSERT_NE(handle, DOS_INVALID_HANDLE);
    std::vector<uint8_t> buffer(64000);
    EXPECT_EQ(dos_read(handle, buffer.data(), 64000).count, 64000);
    dos_close(handle);
    EXPECT_EQ(dos_open_read("absent"), DOS_INVALID_HANDLE);
    mkfifo("fifo", 0644);
    EXPECT_EQ(dos_open_read("fifo"), DOS_INVALID_HANDLE) << "a FIFO must not hang the open";
    mkdir("folder", 0755);
    EXPECT_EQ(dos_open_read("folder"), DOS_INVALID_HANDLE);
}

TEST_F(DosTest, BufferedFilesReadWriteAndAppend)
{
    buffered_file* out = buffered_open("cfg", "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(buffered_write_byte(out, 0xFF), 0xFF);
    EXPECT_EQ(buffered_write_block(out, "ab", 2), 2u);
    EXPECT_EQ(buffered_close(out), 0);
    buffered_file* more = buffered_open("cfg", "ab");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(buffered_length(more), 3);
    buffered_write_byte(more, 'c');
    EXPECT_EQ(buffered_close(more), 0);
    EXPECT_EQ(folder.read("cfg"),
              "\xff"
              "abc");

    buffered_file* in = buffered_open("cfg", "rb");
    ASSERT_NE(in, nullptr);
    std::string read;
    for (int byte = buffered_read_byte(in); byte != BUFFERED_EOF; byte = buffered_read_byte(in))
        read += char(byte);
    EXPECT_EQ(read,
              "\xff"
              "abc");
    buffered_close(in);
    EXPECT_EQ(buffered_open("absent", "rb"), nullptr);
    EXPECT_EQ(buffered_open("", "ab"), nullptr);
}

TEST_F(DosTest, ReplacingAFileLeavesTheOldOneWholeUntilClose)
{
    folder.write("cfg", "old");
    buffered_file* out = buffered_open("cfg", "wb");
    ASSERT_NE(out, nullptr);
    buffered_write_byte(out, 'n');
    EXPECT_EQ(folder.read("cfg"), "old");
    EXPECT_EQ(buffered_close(out), 0);
    EXPECT_EQ(folder.read("cfg"), "n");
}

TEST_F(DosTest, AFullDiskFailsTheCloseAndTruncateUndoesAnAppend)
{
    buffered_file* full = buffered_open("/dev/full", "ab");
    ASSERT_NE(full, nullptr);
    buffered_write_block(full, "0123456789", 10);
    EXPECT_NE(buffered_close(full), 0);

    folder.write("pic", "art");
    buffered_file* pic = buffered_open("pic", "ab");
    long before = buffered_length(pic);
    buffered_write_block(pic, "record", 6);
    EXPECT_EQ(buffered_truncate(pic, before), 0);
    EXPECT_EQ(buffered_close(pic), 0);
    EXPECT_EQ(folder.read("pic"), "art");
}

TEST_F(DosTest, AttributesTellWhatStandsAtANameAndDeleteTakesAFileAway)
{
    folder.write("pic", "art");
    ASSERT_EQ(mkdir("folder", 0755), 0);
    ASSERT_EQ(symlink("nowhere", "dangling"), 0);
    ASSERT_EQ(symlink("folder", "to-folder"), 0);
    struct Case {
        const char* name;
        int attributes;
    } cases[] = {
        {"pic", DOS_ATTRIBUTE_ARCHIVE},         {"folder", DOS_ATTRIBUTE_DIRECTORY},
        {"dangling", DOS_ATTRIBUTE_ARCHIVE},    {"missing", DOS_FILE_NOT_FOUND},
        {"to-folder", DOS_ATTRIBUTE_DIRECTORY}, {"pic/inside", DOS_FAILED},
    };
    for (const Case& c : cases) EXPECT_EQ(dos_get_attributes(c.name), c.attributes) << c.name;

    EXPECT_EQ(dos_delete("pic"), 0);
    EXPECT_FALSE(folder.exists("pic"));
    EXPECT_EQ(dos_delete("pic"), DOS_FAILED);
    EXPECT_EQ(dos_delete("folder"), DOS_FAILED);
}

// Each failing open leaves its reason behind, clean-up and all: a missing
// name is the only "file not found"; a folder, a FIFO or a device for reading
// is refused as what it is, never taken for a missing file.
TEST_F(DosTest, AFailedOpenSaysWhy)
{
    folder.write("pic", "art");
    ASSERT_EQ(mkdir("folder", 0755), 0);
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    ASSERT_EQ(symlink("loop", "loop"), 0);
    struct Case {
        const char* path;
        const char* mode;
        int error;
        const char* reason;
    } cases[] = {
        {"missing", "rb", DOS_ERROR_FILE_NOT_FOUND, "No such file or directory"},
        {"pic/inside", "rb", DOS_ERROR_PATH_NOT_FOUND, "Not a directory"},
        {"folder", "rb", DOS_ERROR_ACCESS_DENIED, "not a plain file"},
        {"fifo", "rb", DOS_ERROR_ACCESS_DENIED, "not a plain file"},
        {"fifo", "ab", DOS_ERROR_ACCESS_DENIED, "not a plain file"},
        {"/dev/null", "rb", DOS_ERROR_ACCESS_DENIED, "not a plain file"},
        {"missing/new", "wb", DOS_ERROR_FILE_NOT_FOUND, "No such file or directory"},
        {"loop/inside", "rb", DOS_ERROR_GENERAL_FAILURE, "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.mode);
        ASSERT_EQ(buffered_open(c.path, c.mode), nullptr);
        EXPECT_EQ(dos_extended_error(), c.error);
        EXPECT_EQ(dos_error_reason(), c.reason);
    }
    ASSERT_EQ(dos_open_read("folder"), DOS_INVALID_HANDLE);
    EXPECT_EQ(dos_error_reason(), "not a plain file");
    // A folder that is not there, or is no folder, holds no match.
    find_result found;
    EXPECT_EQ(find_first("missing/*.*", FIND_PLAIN_FILES, &found), FIND_NO_MORE);
    EXPECT_EQ(find_first("pic/*.*", FIND_PLAIN_FILES, &found), FIND_NO_MORE);
}

TEST_F(DosTest, FarHeapHasAFixedSize)
{
    uint32_t free_at_start = far_free_bytes();
    EXPECT_EQ(free_at_start, FAR_HEAP_BYTES);
    uint8_t* buffer = far_reserve(64000);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(far_free_bytes(), free_at_start - 64000);
    EXPECT_EQ(far_reserve(FAR_HEAP_BYTES), nullptr);
    far_release(buffer);
    far_release(nullptr);
    EXPECT_EQ(far_free_bytes(), free_at_start);
    set_far_heap_capacity(1000);
    EXPECT_EQ(far_reserve(64000), nullptr);
    EXPECT_EQ(far_free_bytes(), 1000u);
}

// The host notes each time the DOS services look for a break, which they do
// for every name a folder search reads.
class CountingHost : public HeadlessHost {
public:
    void check_break() override { ++checks; }
    int checks = 0;
};

// A folder of many pictures, pic0.ans to pic499.ans, searched with a host
// that counts the names read.
class BigFolderSearch : public ::testing::Test {
protected:
    static constexpr int FILES = 500;
    static constexpr int NAMES = 40;
    void SetUp() override
    {
        attach_host(&host);
        reset_console();
        for (int i = 0; i < FILES; ++i) folder.write("pic" + std::to_string(i) + ".ans", "x");
    }
    CountingHost host;
    ScratchFolder folder;
};

// Names spelt out, as a shell hands them over, are looked up one by one: the
// big folder they are in is never read through for each of them.
TEST_F(BigFolderSearch, NamesWithoutWildcardsAreLookedUp)
{
    for (int i = 0; i < NAMES; ++i) {
        std::string name = "pic" + std::to_string(i * 7) + ".ans";
        find_result found;
        ASSERT_EQ(find_first(name.c_str(), FIND_PLAIN_FILES, &found), 0) << name;
        EXPECT_EQ(found.name, name);
        EXPECT_EQ(find_next(&found), FIND_NO_MORE);
    }
    EXPECT_LT(host.checks, FILES) << "a folder was read through";
    // Another letter case is still found, by the search.
    find_result found;
    ASSERT_EQ(find_first("PIC7.ANS", FIND_PLAIN_FILES, &found), 0);
    EXPECT_EQ(found.name, "pic7.ans");
}

// Names spelt out that are not there as spelt (mistyped, or in another
// letter case): their folder is read through once for all of them, not once
// a name. One in another letter case is still found, and a folder that
// changed since is read again.
TEST_F(BigFolderSearch, MissingNamesReadTheirFolderOnce)
{
    constexpr time_t AN_HOUR = 3600;
    // Changed well before it is read, so that one reading holds.
    timespec an_hour_ago[2] = {{time(nullptr) - AN_HOUR, 0}, {time(nullptr) - AN_HOUR, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, ".", an_hour_ago, 0), 0);
    find_result found;
    for (int i = 0; i < NAMES; ++i) {
        std::string name = "typo" + std::to_string(i) + ".ans";
        EXPECT_EQ(find_first(name.c_str(), FIND_PLAIN_FILES, &found), FIND_NO_MORE) << name;
        name = "PIC" + std::to_string(i) + ".ANS";
        ASSERT_EQ(find_first(name.c_str(), FIND_PLAIN_FILES, &found), 0) << name;
        EXPECT_EQ(found.name, "pic" + std::to_string(i) + ".ans");
    }
    EXPECT_LT(host.checks, 2 * FILES) << "the folder was read more than once";
    folder.write("typo1.ans", "x");
    ASSERT_EQ(find_first("TYPO1.ANS", FIND_PLAIN_FILES, &found), 0);
    EXPECT_EQ(found.name, "typo1.ans");
}

// A source that is always ready and holds far more than a picture: it is
// read only as far as the reading asks, an ending request is looked for as
// it is read, and a later reading that keeps more reads on from there.
TEST(DosStandardInput, ReadOnlyAsFarAsTheReadingKeeps)
{
    constexpr size_t SOURCE_BYTES = 1 << 20;
    constexpr uint32_t PICTURE_BYTES = 64000;
    constexpr uint32_t LONGER_READING = 100000;
    constexpr size_t PATTERN = 251;
    CountingHost host;
    attach_host(&host);
    reset_console();
    std::string source(SOURCE_BYTES, '\0');
    for (size_t i = 0; i < SOURCE_BYTES; ++i) source[i] = static_cast<char>(i % PATTERN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread writer([&] {
        EXPECT_EQ(write(ends[1], source.data(), source.size()), ssize_t(source.size()));
        close(ends[1]);
    });
    int saved_input = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);

    std::vector<uint8_t> buffer(LONGER_READING);
    EXPECT_EQ(dos_read_standard_input(buffer.data(), PICTURE_BYTES), int32_t(PICTURE_BYTES));
    EXPECT_GT(host.checks, 0) << "no ending request looked for while reading";
    EXPECT_EQ(dos_read_standard_input(buffer.data(), LONGER_READING), int32_t(LONGER_READING));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), source.substr(0, LONGER_READING));
    // What the readings did not keep is still in the pipe.
    size_t left = 0;
    char chunk[4096];
    for (ssize_t got; (got = read(STDIN_FILENO, chunk, sizeof chunk)) > 0;) left += size_t(got);
    writer.join();
    dup2(saved_input, STDIN_FILENO);
    close(saved_input);
    EXPECT_EQ(left, SOURCE_BYTES - LONGER_READING);
}

}  // namespace
