/*
 * Tests how packs written by write_pack and memory volumes mounted at a folder appear through the
 * DOS file services: searches with find_first and find_next, attribute queries, opens, reads,
 * seeks, and refused writes and deletes. Each test gets a fresh host, console and DOS state from
 * the fixture, with DOS state reset again when it ends. The helpers walk and read_all turn a
 * search into a list of "path = shown name" strings and a path into its contents, so expectations
 * compare plain strings. A failure is checked right after the failing call through
 * dos_extended_error and dos_error_reason.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/dos.h"
#include "console/memory_volume.h"
#include "console/volume_table.h"
#include "host/headless/headless_host.h"
#include "support/pack_writer.h"
#include "support/scratch_folder.h"

namespace {

// No volume a test mounts outlives it.
class VolumeTest : public ::testing::Test {
protected:
    // The host is attached before the resets, so they run against this test's host.
    void SetUp() override
    {
        attach_host(&host);
        reset_console();
        reset_dos();
    }
    // Resetting DOS here too keeps the handles and mounts one test changed from carrying into the
    // next.
    void TearDown() override { reset_dos(); }
    HeadlessHost host;
    // The tests' relative paths name files written through this folder, as the walks over
    // folder.write files show.
    ScratchFolder folder;
};
using PackVolumeTest = VolumeTest;

// Each match as "path = shown name".
std::vector<std::string> walk(const char* specification)
{
    std::vector<std::string> found_names;
    find_result found;
    // find_first and find_next return 0 while a match is found; the first nonzero result from
    // either ends the loop, so an empty list means either no match or a search that failed.
    for (int more = find_first(specification, FIND_PLAIN_FILES, &found); more == 0;
         more = find_next(&found)) {
        found_names.push_back(found.path + " = " + found.name);
    }
    return found_names;
}

// Makes a single dos_read of at most 1000 bytes, which is enough for every file the tests read
// this way; a failed open records a test failure and yields an empty string.
std::string read_all(const char* path)
{
    int handle = dos_open_read(path);
    EXPECT_NE(handle, DOS_INVALID_HANDLE) << path << ": " << dos_error_reason();
    // Without this return, the read and close below would be given an invalid handle.
    if (handle == DOS_INVALID_HANDLE) return "";
    uint8_t buffer[1000];
    dos_read_result got = dos_read(handle, buffer, sizeof buffer);
    dos_close(handle);
    EXPECT_FALSE(got.failed) << path << ": " << dos_error_reason();
    // Only got.count bytes are kept; a failed read counts 0, so it yields an empty string.
    return std::string(buffer, buffer + got.count);
}

// The members are listed out of order and include a hidden name under sub, so the searches show
// entries sorted by path and sub/.hidden never listed: the pack gives four matches from five
// members.
const std::vector<pack_member> ART = {
    {"z.ans", "zed", false},
    {"sub/b.ans", "bee", false},
    {"a.ans", "ay", false},
    {"sub/.hidden", "hidden", false},
    {"notes.txt", "notes", false},
};

// Within a search a pack expands in place into its entries, each with path pack/entry and shown
// name pack:entry, sorted among the plain files; *.ans alone does not match b.zip, but naming the
// pack or a pattern under it does.
TEST_F(PackVolumeTest, APackInASearchStandsForItsFilesAtItsPlace)
{
    folder.write("a.ans", "plain a");
    folder.write("c.ans", "plain c");
    ASSERT_TRUE(write_pack("b.zip", ART));
    EXPECT_EQ(walk("*.*"), (std::vector<std::string>{
                               "a.ans = a.ans",
                               "b.zip/a.ans = b.zip:a.ans",
                               "b.zip/notes.txt = b.zip:notes.txt",
                               "b.zip/sub/b.ans = b.zip:sub/b.ans",
                               "b.zip/z.ans = b.zip:z.ans",
                               "c.ans = c.ans",
                           }));
    EXPECT_EQ(walk("*.ans"), (std::vector<std::string>{"a.ans = a.ans", "c.ans = c.ans"}));
    // B.ZIP finds b.zip despite the case and stands for its four visible entries.
    EXPECT_EQ(walk("B.ZIP").size(), 4u) << "a pack named alone";
    // A pattern inside a pack also matches entries in its subfolders: sub/b.ans is listed with the
    // top-level ones.
    EXPECT_EQ(walk("b.zip/*.ans"), (std::vector<std::string>{"b.zip/a.ans = b.zip:a.ans",
                                                            "b.zip/sub/b.ans = b.zip:sub/b.ans",
                                                            "b.zip/z.ans = b.zip:z.ans"}));
    EXPECT_EQ(walk("b.zip/sub/*.*"), (std::vector<std::string>{"b.zip/sub/b.ans = b.zip:sub/b.ans"}));
    // The leading ./ stays in the path, while the name takes the entry's case, not the request's.
    EXPECT_EQ(walk("./b.zip/NOTES.TXT"), (std::vector<std::string>{"./b.zip/notes.txt = b.zip:notes.txt"}));
    EXPECT_TRUE(walk("b.zip/*.png").empty());
}

TEST_F(PackVolumeTest, FilesInAPackOpenReadAndSeekFromMemory)
{
    // 70000 bytes is more than 65535, with markers at both ends to check where reads land.
    std::string picture(70000, '.');
    picture.replace(0, 5, "start");
    picture.replace(picture.size() - 3, 3, "end");
    ASSERT_TRUE(write_pack("p.7z", {{"big.ans", picture}, {"small.ans", "small"}}));
    EXPECT_EQ(read_all("p.7z/small.ans"), "small");
    int handle = dos_open_read("p.7z/big.ans");
    ASSERT_NE(handle, DOS_INVALID_HANDLE);
    uint8_t head[5];
    EXPECT_EQ(dos_read(handle, head, 5).count, 5);
    EXPECT_EQ(std::string(head, head + 5), "start");
    // Seeking 0 from the end gives the size, 70000; seeking -3 gives 69997, so the 10-byte read
    // below returns only the 3 bytes left.
    EXPECT_EQ(dos_seek(handle, 0, DOS_SEEK_END), 70000);
    EXPECT_EQ(dos_seek(handle, -3, DOS_SEEK_END), 69997);
    uint8_t tail[10];
    EXPECT_EQ(dos_read(handle, tail, 10).count, 3);
    EXPECT_EQ(std::string(tail, tail + 3), "end");
    // -70001 from the end would fall before the start, so the seek fails with -1.
    EXPECT_EQ(dos_seek(handle, -70001, DOS_SEEK_END), -1);
    dos_close(handle);
    // After the close, both the old handle number and one never issued fail with count 0 and an
    // invalid-handle error.
    for (int never_open : {handle, 12345}) {
        dos_read_result read = dos_read(never_open, head, 5);
        EXPECT_TRUE(read.failed) << "a closed handle, or one never opened, reads nothing";
        EXPECT_EQ(read.count, 0);
        EXPECT_EQ(dos_extended_error(), DOS_ERROR_INVALID_HANDLE);
    }
}

// A pack and each folder inside it count as directories and its entries as archive files; a
// trailing slash after an entry, or an absent name, is not found.
TEST_F(PackVolumeTest, AttributesSeeAPackAsAFolder)
{
    ASSERT_TRUE(write_pack("p.zip", ART));
    // A real folder whose name ends in .zip shows that the name alone does not make a pack.
    mkdir("real.zip", 0755);
    struct Case {
        const char* path;
        int attributes;
    } cases[] = {
        {"p.zip", DOS_ATTRIBUTE_DIRECTORY},     {"p.zip/", DOS_ATTRIBUTE_DIRECTORY},
        {"p.zip/sub", DOS_ATTRIBUTE_DIRECTORY}, {"p.zip/sub/", DOS_ATTRIBUTE_DIRECTORY},
        {"p.zip/a.ans", DOS_ATTRIBUTE_ARCHIVE}, {"p.zip/sub/b.ans", DOS_ATTRIBUTE_ARCHIVE},
        {"p.zip/a.ans/", DOS_FILE_NOT_FOUND},   {"p.zip/nothing", DOS_FILE_NOT_FOUND},
        {"real.zip", DOS_ATTRIBUTE_DIRECTORY},  {"real.zip/x", DOS_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) EXPECT_EQ(dos_get_attributes(c.path), c.attributes) << c.path;
}

TEST_F(PackVolumeTest, NothingInAPackIsEverWritten)
{
    ASSERT_TRUE(write_pack("p.zip", ART));
    std::string before = folder.read("p.zip");
    // Each write mode is tried on the pack, on an entry and on a new name inside it; each is
    // refused with a write-protect error and the same reason, and deletes fail too.
    for (const char* path : {"p.zip", "p.zip/a.ans", "p.zip/new.ans"}) {
        for (const char* mode : {"ab", "wb", "r+b"}) {
            EXPECT_EQ(buffered_open(path, mode), nullptr) << path << " " << mode;
            EXPECT_EQ(dos_extended_error(), DOS_ERROR_WRITE_PROTECTED);
            EXPECT_EQ(dos_error_reason(), "a pack is read-only");
        }
        EXPECT_EQ(dos_delete(path), DOS_FAILED) << path;
    }
    // The pack's bytes are compared with those saved before the attempts.
    EXPECT_EQ(folder.read("p.zip"), before);
    // Checks that no file under this template-style temporary name was left beside the pack.
    EXPECT_FALSE(folder.exists("p.zip.XXXXXX"));
}

TEST_F(PackVolumeTest, HostileNamesNeverReachTheDisk)
{
    mkdir("inside", 0755);
    folder.write("escape.ans", "the real file beside the pack");
    // Entry names holding .., a leading slash or control bytes stay names inside the pack: the
    // listing keeps .. literally and drops the leading slash.
    ASSERT_TRUE(write_pack("inside/p.cpio", {{"../escape.ans", "from the pack"},
                                             {"/abs.ans", "absolute"},
                                             {"ctl\x1b[2J.ans", "control"}}));
    std::vector<std::string> found = walk("inside/p.cpio");
    EXPECT_EQ(found, (std::vector<std::string>{"inside/p.cpio/../escape.ans = p.cpio:../escape.ans",
                                              "inside/p.cpio/abs.ans = p.cpio:abs.ans",
                                              "inside/p.cpio/ctl\x1b[2J.ans = p.cpio:ctl\x1b[2J.ans"}));
    // This path reaches the pack's entry named ../escape.ans, and the real escape.ans beside the
    // pack is left unchanged.
    EXPECT_EQ(read_all("inside/p.cpio/../escape.ans"), "from the pack");
    // The doubled slash reaches the entry stored as /abs.ans, which the listing shows as abs.ans.
    EXPECT_EQ(read_all("inside/p.cpio//abs.ans"), "absolute");
    EXPECT_EQ(dos_get_attributes("inside/p.cpio/../escape.ans"), DOS_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(folder.read("escape.ans"), "the real file beside the pack");
}

TEST_F(PackVolumeTest, APackThatCannotBeShownIsOneFailureWithItsReason)
{
    // This file has a zip signature but nothing after it that a reader could use.
    folder.write("broken.zip", "PK\x03\x04 and then nothing a reader could use");
    ASSERT_TRUE(write_pack("empty.zip", {}));
    ASSERT_TRUE(write_pack("secret.zip", {{"s.ans", "hidden away"}}, "encryption=zipcrypt"));
    ASSERT_TRUE(write_pack("inner.zip", {{"deep.ans", "deep"}}));
    // outer.zip holds the bytes of inner.zip as one of its entries.
    ASSERT_TRUE(write_pack("outer.zip", {{"inner.zip", folder.read("inner.zip")}}));
    find_result found;
    for (const char* pack : {"broken.zip", "empty.zip"}) {
        // Searching inside the broken or the empty pack fails outright with a reason; after the
        // loop the reason left is the empty pack's.
        EXPECT_EQ(find_first((std::string(pack) + "/*.*").c_str(), FIND_PLAIN_FILES, &found), FIND_FAILED);
        EXPECT_FALSE(dos_error_reason().empty());
    }
    EXPECT_EQ(dos_error_reason(), "the pack holds no files");
    // Met in a folder, each stays a match of its own, which then will not
    // open, saying why; the walk goes on past it.
    EXPECT_EQ(walk("*.zip"), (std::vector<std::string>{"broken.zip = broken.zip", "empty.zip = empty.zip",
                                                      "inner.zip/deep.ans = inner.zip:deep.ans",
                                                      "outer.zip/inner.zip = outer.zip:inner.zip",
                                                      "secret.zip/s.ans = secret.zip:s.ans"}));
    // Opening the damaged pack itself gives a reason that starts with a fixed prefix, followed by
    // detail.
    EXPECT_EQ(dos_open_read("broken.zip"), DOS_INVALID_HANDLE);
    EXPECT_EQ(dos_error_reason().rfind("a damaged pack (", 0), 0u) << dos_error_reason();
    EXPECT_EQ(dos_open_read("empty.zip"), DOS_INVALID_HANDLE);
    EXPECT_EQ(dos_error_reason(), "the pack holds no files");
    // An encrypted entry is listed by the walk but will not open.
    EXPECT_EQ(dos_open_read("secret.zip/s.ans"), DOS_INVALID_HANDLE);
    EXPECT_EQ(dos_error_reason(), "an encrypted entry");
    EXPECT_EQ(read_all("outer.zip/inner.zip"), folder.read("inner.zip")) << "a pack in a pack is a file";
    // The inner pack is not searched into, so a path through it is not found.
    EXPECT_EQ(dos_open_read("outer.zip/inner.zip/deep.ans"), DOS_INVALID_HANDLE);
    EXPECT_EQ(dos_extended_error(), DOS_ERROR_FILE_NOT_FOUND);
}

// A volume mounted at a folder stands in its place for every file
// service, as a drive joined to a folder does; unmounted, the folder is the
// real one again.
TEST_F(VolumeTest, AMemoryVolumeAtAFolderIsSearchedOpenedAndReadAsAnyOther)
{
    mkdir("mem", 0755);
    folder.write("mem/real.ans", "on the disk");
    // Mounted at mem, this volume hides the real mem/real.ans until it is unmounted.
    memory_volume disk("mem");
    disk.add_file("b.ans", "bee");
    disk.add_file("A.ANS", "ay");
    disk.add_file("notes.txt", "notes");
    mount_volume(&disk);

    // Names keep the case they were added with, and a search in any case finds them.
    EXPECT_EQ(walk("mem/*.ans"),
              (std::vector<std::string>{"mem/A.ANS = A.ANS", "mem/b.ans = b.ans"}));
    EXPECT_EQ(walk("mem/B.ANS"), (std::vector<std::string>{"mem/b.ans = b.ans"}));
    EXPECT_EQ(dos_get_attributes("mem"), DOS_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(dos_get_attributes("mem/"), DOS_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(dos_get_attributes("mem/notes.txt"), DOS_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(dos_get_attributes("mem/real.ans"), DOS_FILE_NOT_FOUND);

    int handle = dos_open_read("mem/NOTES.TXT");
    ASSERT_NE(handle, DOS_INVALID_HANDLE);
    uint8_t buffer[8];
    // notes is 5 bytes, so -3 from the end is offset 2, and the 8-byte read returns only "tes".
    EXPECT_EQ(dos_seek(handle, -3, DOS_SEEK_END), 2);
    dos_read_result read = dos_read(handle, buffer, sizeof buffer);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(std::string(buffer, buffer + read.count), "tes");
    dos_close(handle);
    EXPECT_EQ(dos_open_read("mem/real.ans"), DOS_INVALID_HANDLE);
    EXPECT_EQ(dos_extended_error(), DOS_ERROR_FILE_NOT_FOUND);

    // Only the real folder is ever written.
    EXPECT_EQ(buffered_open("mem/b.ans", "ab"), nullptr);
    EXPECT_EQ(dos_extended_error(), DOS_ERROR_WRITE_PROTECTED);
    EXPECT_EQ(dos_delete("mem/b.ans"), DOS_FAILED);

    unmount_volume(&disk);
    EXPECT_EQ(walk("mem/*.ans"), (std::vector<std::string>{"mem/real.ans = real.ans"}));
}

// A read that fails sets the carry, as DOS does: nothing counts as read,
// the file pointer stays, and the extended error says why; the end of a
// file is no failure. On a memory volume with a bad byte, and on the real
// folder, where the process's own memory from address 0 (never mapped)
// fails with an input/output error.
TEST_F(VolumeTest, AFailedReadIsToldApartFromTheEnd)
{
    constexpr uint16_t GOOD_BYTES = 50;
    memory_volume disk("mem");
    // 100 bytes, with GOOD_BYTES passed as the number of bytes that read before the failure.
    disk.add_file("bad.ans", std::string(100, 'x'), GOOD_BYTES);
    mount_volume(&disk);
    struct Case {
        const char* path;
        uint16_t good_bytes;
    } cases[] = {{"mem/bad.ans", GOOD_BYTES}, {"/proc/self/mem", 0}};
    uint8_t buffer[100];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        int handle = dos_open_read(c.path);
        ASSERT_NE(handle, DOS_INVALID_HANDLE) << dos_error_reason();
        // Reading exactly the good bytes succeeds; the next read then meets the failing byte.
        dos_read_result good = dos_read(handle, buffer, c.good_bytes);
        EXPECT_FALSE(good.failed);
        EXPECT_EQ(good.count, c.good_bytes);
        dos_read_result bad = dos_read(handle, buffer, 10);
        EXPECT_TRUE(bad.failed);
        EXPECT_EQ(bad.count, 0);
        EXPECT_EQ(dos_extended_error(), DOS_ERROR_GENERAL_FAILURE);
        EXPECT_EQ(dos_error_reason(), "Input/output error");
        // The failed read left the position just after the last good byte.
        EXPECT_EQ(dos_seek(handle, 0, DOS_SEEK_CURRENT), c.good_bytes);
        dos_close(handle);
    }
    int handle = dos_open_read("mem/bad.ans");
    // Seeking to 51, past the failing byte at 50, leaves 49 bytes that read without failure.
    ASSERT_EQ(dos_seek(handle, GOOD_BYTES + 1, DOS_SEEK_START), GOOD_BYTES + 1);
    dos_read_result rest = dos_read(handle, buffer, sizeof buffer);
    EXPECT_FALSE(rest.failed);
    EXPECT_EQ(rest.count, 100 - GOOD_BYTES - 1);
    // A read at the end returns 0 bytes and is not a failure.
    dos_read_result end = dos_read(handle, buffer, sizeof buffer);
    EXPECT_FALSE(end.failed) << "the end of a file is no failure";
    EXPECT_EQ(end.count, 0);
    dos_close(handle);
}

}  // namespace
