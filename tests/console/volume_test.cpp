#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/dos.h"
#include "console/memory_volume.h"
#include "console/volume_table.h"
#include "host/headless/headless_host.h"
#include "support/scratch_folder.h"

namespace {

class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        attach_host(&host);
        reset_console();
    }
    void TearDown() override { reset_console(); }
    HeadlessHost host;
    ScratchFolder folder;
};

// Each match as "path = shown name".
std::vector<std::string> walk(const char* specification)
{
    std::vector<std::string> found_names;
    find_result found;
    for (int more = find_first(specification, FIND_PLAIN_FILES, &found); more == 0;
         more = find_next(&found)) {
        found_names.push_back(found.path + " = " + found.name);
    }
    return found_names;
}

// A volume mounted at a folder stands in its place for every file
// service, as a drive joined to a folder does; unmounted, the folder is the
// real one again.
TEST_F(VolumeTest, AMemoryVolumeAtAFolderIsSearchedOpenedAndReadAsAnyOther)
{
    mkdir("mem", 0755);
    folder.write("mem/real.ans", "on the disk");
    memory_volume disk("mem");
    disk.add_file("b.ans", "bee");
    disk.add_file("A.ANS", "ay");
    disk.add_file("notes.txt", "notes");
    mount_volume(&disk);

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
        dos_read_result good = dos_read(handle, buffer, c.good_bytes);
        EXPECT_FALSE(good.failed);
        EXPECT_EQ(good.count, c.good_bytes);
        dos_read_result bad = dos_read(handle, buffer, 10);
        EXPECT_TRUE(bad.failed);
        EXPECT_EQ(bad.count, 0);
        EXPECT_EQ(dos_extended_error(), DOS_ERROR_GENERAL_FAILURE);
        EXPECT_EQ(dos_error_reason(), "Input/output error");
        EXPECT_EQ(dos_seek(handle, 0, DOS_SEEK_CURRENT), c.good_bytes);
        dos_close(handle);
    }
    int handle = dos_open_read("mem/bad.ans");
    ASSERT_EQ(dos_seek(handle, GOOD_BYTES + 1, DOS_SEEK_START), GOOD_BYTES + 1);
    dos_read_result rest = dos_read(handle, buffer, sizeof buffer);
    EXPECT_FALSE(rest.failed);
    EXPECT_EQ(rest.count, 100 - GOOD_BYTES - 1);
    dos_read_result end = dos_read(handle, buffer, sizeof buffer);
    EXPECT_FALSE(end.failed) << "the end of a file is no failure";
    EXPECT_EQ(end.count, 0);
    dos_close(handle);
}

}  // namespace
