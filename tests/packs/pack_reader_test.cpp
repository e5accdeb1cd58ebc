/*
 * Exercises the pack reader in-process against packs built by write_pack in a scratch folder held
 * for each test. The helpers below wrap list_pack and read_pack_entry, turning a listing into its
 * names and a read into its text or its problem. A pack_source is a path with a null pointer and
 * zero size for a file on disk, or an empty path with a pointer and size for bytes in memory. The
 * tests cover listing order, the bounded head and tail of an entry, per-entry faults that leave
 * the rest readable, failing and empty packs, hostile names with their flattened forms, and packs
 * read from memory.
 */
#include "packs/pack_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/pack_writer.h"
#include "support/scratch_folder.h"

namespace {

// The check is non-fatal, so a failed listing returns an empty vector and the caller's comparison
// fails as well. Names come back in the listing's own order, which the tests below expect to be
// name order.
std::vector<std::string> names_in(const std::string& pack)
{
    pack_listing listing;
    std::string problem;
    EXPECT_TRUE(list_pack({pack, nullptr, 0}, listing, problem)) << pack << ": " << problem;
    std::vector<std::string> names;
    for (const pack_entry& entry : listing.entries) names.push_back(entry.name);
    return names;
}

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Only for entries short enough to fit whole in the head. It expects both whole and size equal to
// the head's length, so a long entry must be read directly, as ALongEntryKeepsItsHeadAndItsTail
// does.
std::string entry_text(const std::string& pack, const std::string& name)
{
    pack_entry_bytes bytes;
    std::string problem;
    EXPECT_TRUE(read_pack_entry({pack, nullptr, 0}, name, bytes, problem)) << name << ": " << problem;
    EXPECT_TRUE(bytes.whole);
    EXPECT_EQ(bytes.size, bytes.head.size());
    return text_of(bytes.head);
}

// Expects the read to fail and hands back the problem text, so callers can compare the exact
// message.
std::string read_problem(const std::string& pack, const std::string& name)
{
    pack_entry_bytes bytes;
    std::string problem;
    EXPECT_FALSE(read_pack_entry({pack, nullptr, 0}, name, bytes, problem)) << name;
    return problem;
}

// Reads the whole file as raw bytes. A missing file gives an empty string.
std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Overwrites the file with exactly these bytes, which is how the tests below cut packs short or
// damage them on disk.
void put_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class PackReaderTest : public ::testing::Test {
protected:
    ScratchFolder folder;
};

// Only the ending decides, in either case, and compound endings such as .tar.gz count. A bare
// ".zip" or "zip" has no name before the ending, and "a.gz" or a pack ending followed by another
// ending is not a pack.
TEST(PackNameTest, KnowsPacksByTheirEnding)
{
    struct Case {
        const char* name;
        bool pack;
    } cases[] = {
        {"art.zip", true},      {"ART.ZIP", true},     {"a.7z", true},       {"a.rar", true},
        {"a.lha", true},        {"a.LZH", true},       {"a.tar", true},      {"a.tar.gz", true},
        {"a.tgz", true},        {"a.tar.bz2", true},   {"a.tar.xz", true},   {"a.tar.zst", true},
        {"a.cab", true},        {"a.iso", true},       {"a.ans", false},     {"zip", false},
        {".zip", false},        {"a.zip.ans", false},  {"a.gz", false},      {"a.tar.gz.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_pack_name(c.name), c.pack) << c.name;
}

TEST_F(PackReaderTest, EveryWritableFormatListsItsPlainFilesInNameOrder)
{
    // Members are written out of order, with a folder entry, a "./" prefix and an empty file. The
    // listing must drop the folder, strip "./" and sort by name, whatever the format.
    const std::vector<pack_member> members = {
        {"z.ans", "last", false},
        {"sub", "", true},
        {"sub/b.ans", "in a folder", false},
        {"./a.ans", "first", false},
        {"empty.ans", "", false},
    };
    for (const char* pack : {"p.zip", "p.7z", "p.tar", "p.tar.gz", "p.tar.bz2", "p.tar.xz",
                             "p.tar.zst", "p.iso", "p.cpio"}) {
        SCOPED_TRACE(pack);
        ASSERT_TRUE(write_pack(pack, members));
        EXPECT_EQ(names_in(pack),
                  (std::vector<std::string>{"a.ans", "empty.ans", "sub/b.ans", "z.ans"}));
        EXPECT_EQ(entry_text(pack, "sub/b.ans"), "in a folder");
        EXPECT_EQ(entry_text(pack, "a.ans"), "first");
        EXPECT_EQ(entry_text(pack, "empty.ans"), "");
        // A folder is not a readable entry, so asking for it by name fails just as a missing name
        // does.
        EXPECT_EQ(read_problem(pack, "sub"), "No such file or directory");
    }
}

TEST_F(PackReaderTest, ALongEntryKeepsItsHeadAndItsTail)
{
    // A repeating alphabet makes each byte depend on its offset, so a head or tail taken from the
    // wrong place fails the comparison.
    std::string picture(200000, 'x');
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(write_pack("long.zip", {{"long.ans", picture}}));
    pack_entry_bytes bytes;
    std::string problem;
    ASSERT_TRUE(read_pack_entry({"long.zip", nullptr, 0}, "long.ans", bytes, problem)) << problem;
    EXPECT_TRUE(bytes.whole);
    EXPECT_EQ(bytes.size, picture.size());
    EXPECT_EQ(text_of(bytes.head), picture.substr(0, PACK_ENTRY_HEAD_BYTES));
    EXPECT_EQ(text_of(bytes.tail), picture.substr(picture.size() - PACK_ENTRY_TAIL_BYTES));
    // entry_last_bytes serves its answer from the tail. Asking for one byte more than the tail
    // holds gives an empty result, not a partial one.
    EXPECT_EQ(text_of(entry_last_bytes(bytes, 100)), picture.substr(picture.size() - 100));
    EXPECT_TRUE(entry_last_bytes(bytes, PACK_ENTRY_TAIL_BYTES + 1).empty());
}

TEST_F(PackReaderTest, AnEntryClaimingMoreThanTheBoundIsReadOnlyToItsHead)
{
    // 80 MiB of zeros deflate to well under a megabyte: a small zip bomb.
    std::string bomb(static_cast<size_t>(PACK_ENTRY_MOST_DECOMPRESSED + (16u << 20)), '\0');
    ASSERT_TRUE(write_pack("bomb.zip", {{"bomb.ans", bomb}, {"next.ans", "after the bomb"}}));
    bomb.clear();
    // This proves the writer really compressed the zeros, so the bound is met through
    // decompression and not through the file's size.
    EXPECT_LT(file_bytes("bomb.zip").size(), 1u << 20);
    pack_entry_bytes bytes;
    std::string problem;
    ASSERT_TRUE(read_pack_entry({"bomb.zip", nullptr, 0}, "bomb.ans", bytes, problem)) << problem;
    EXPECT_FALSE(bytes.whole);
    EXPECT_EQ(bytes.head.size(), PACK_ENTRY_HEAD_BYTES);
    EXPECT_TRUE(bytes.tail.empty());
    // size still reports the entry's full length even though only the head was kept, and the entry
    // after the bomb still reads.
    EXPECT_EQ(bytes.size, PACK_ENTRY_MOST_DECOMPRESSED + (16u << 20));
    EXPECT_TRUE(entry_last_bytes(bytes, 10).empty());
    EXPECT_EQ(entry_text("bomb.zip", "next.ans"), "after the bomb");
}

TEST_F(PackReaderTest, EncryptedAndDamagedEntriesAreEachOneProblemAndTheRestReads)
{
    // Encrypted entries are still listed, but reading one gives a fixed message.
    ASSERT_TRUE(write_pack("secret.zip", {{"a.ans", "a secret"}, {"b.ans", "another"}},
                           "encryption=zipcrypt"));
    EXPECT_EQ(names_in("secret.zip"), (std::vector<std::string>{"a.ans", "b.ans"}));
    EXPECT_EQ(read_problem("secret.zip", "b.ans"), "an encrypted entry");

    const std::string damaged = "this entry will be damaged on the disk";
    // The entry is stored rather than compressed, so its text appears verbatim in the file and can
    // be found and altered.
    ASSERT_TRUE(write_pack("mixed.zip", {{"a.ans", "plain before"}, {"c.ans", damaged}, {"d.ans", "plain after"}},
                           "compression=store"));
    std::string bytes = file_bytes("mixed.zip");
    size_t at = bytes.find(damaged);
    ASSERT_NE(at, std::string::npos);
    // Offset 5 is the 'e' of "entry". XOR with 0x20 makes it 'E', which changes the data without
    // changing the length.
    bytes[at + 5] ^= 0x20;  // the CRC no longer holds
    put_file("mixed.zip", bytes);
    EXPECT_NE(read_problem("mixed.zip", "c.ans").find("a damaged entry"), std::string::npos);
    EXPECT_EQ(entry_text("mixed.zip", "d.ans"), "plain after");

    // read_every_entry calls back once per entry, passing the bytes on success or a null pointer
    // with the problem. Cutting the problem to 15 characters turns "an encrypted entry" into "an
    // encrypted en" and leaves "a damaged entry", which is exactly 15, whole.
    for (const char* pack : {"secret.zip", "mixed.zip"}) {
        std::vector<std::string> seen;
        std::string problem;
        EXPECT_TRUE(read_every_entry(
            {pack, nullptr, 0},
            [&](const pack_entry& entry, const pack_entry_bytes* read, const std::string& said) {
                seen.push_back(entry.name + (read != nullptr ? " " + text_of(read->head) : ": " + said.substr(0, 15)));
            },
            problem))
            << problem;
        if (pack == std::string("secret.zip")) {
            EXPECT_EQ(seen, (std::vector<std::string>{"a.ans: an encrypted en", "b.ans: an encrypted en"}));
        } else {
            EXPECT_EQ(seen, (std::vector<std::string>{"a.ans plain before", "c.ans: a damaged entry",
                                                      "d.ans plain after"}));
        }
    }
}

TEST_F(PackReaderTest, TruncatedEmptyAndFalsePacksAreOneProblem)
{
    std::vector<pack_member> members;
    for (int i = 0; i < 20; ++i) members.push_back({"p" + std::to_string(i) + ".ans", std::string(5000, 'a' + i)});
    // Each of these packs is cut to half its length.
    for (const char* pack : {"cut.zip", "cut.7z", "cut.tar.gz"}) {
        ASSERT_TRUE(write_pack(pack, members));
        std::string bytes = file_bytes(pack);
        put_file(pack, bytes.substr(0, bytes.size() / 2));
    }
    put_file("zero.zip", "");
    put_file("text.zip", "not a pack at all, only words\r\n");
    ASSERT_TRUE(write_pack("none.zip", {}));
    // A truncated pack, a non-pack and a missing file each fail with one non-empty problem on a
    // single line.
    for (const char* pack : {"cut.zip", "cut.7z", "cut.tar.gz", "text.zip", "missing.zip"}) {
        pack_listing listing;
        std::string problem;
        EXPECT_FALSE(list_pack({pack, nullptr, 0}, listing, problem)) << pack;
        EXPECT_FALSE(problem.empty()) << pack;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << pack;
    }
    // A zero-byte file and an empty zip both list successfully with no entries.
    for (const char* pack : {"zero.zip", "none.zip"}) {
        pack_listing listing;
        std::string problem;
        EXPECT_TRUE(list_pack({pack, nullptr, 0}, listing, problem)) << pack << ": " << problem;
        EXPECT_TRUE(listing.entries.empty()) << pack;
    }
}

// The inner zip is not opened. It reads back as its own bytes, and a path that reaches into it is
// not found.
TEST_F(PackReaderTest, APackInAPackIsAnEntryLikeAnyOther)
{
    ASSERT_TRUE(write_pack("inner.zip", {{"deep.ans", "deep"}}));
    ASSERT_TRUE(write_pack("outer.zip", {{"inner.zip", file_bytes("inner.zip")}, {"top.ans", "top"}}));
    EXPECT_EQ(names_in("outer.zip"), (std::vector<std::string>{"inner.zip", "top.ans"}));
    EXPECT_EQ(entry_text("outer.zip", "inner.zip"), file_bytes("inner.zip"));
    EXPECT_EQ(read_problem("outer.zip", "inner.zip/deep.ans"), "No such file or directory");
}

TEST_F(PackReaderTest, HostileNamesAreListedAsSpeltAndFlattenedSafely)
{
    // In the listing, only the leading "/" of the absolute name is dropped. The order is by byte
    // value, so 'C' (0x43) sorts before the lower-case names.
    ASSERT_TRUE(write_pack("hostile.cpio", {{"../../escape.ans", "up"},
                                           {"/etc/absolute.ans", "root"},
                                           {"C:\\dos\\drive.ans", "drive"},
                                           {"ctl\x1b]0;title\x07.ans", "control"},
                                           {"bad\xff\xfe.ans", "not utf-8"}}));
    EXPECT_EQ(names_in("hostile.cpio"),
              (std::vector<std::string>{"../../escape.ans", "C:\\dos\\drive.ans", "bad\xff\xfe.ans",
                                        "ctl\x1b]0;title\x07.ans", "etc/absolute.ans"}));
    EXPECT_EQ(entry_text("hostile.cpio", "../../escape.ans"), "up");
    struct Case {
        const char* name;
        const char* flat;
    } cases[] = {
        {"a.ans", "a.ans"},
        {"sub/dir/a.ans", "sub_dir_a.ans"},
        {"../../escape.ans", "____escape.ans"},
        {"C:\\dos\\drive.ans", "C__dos_drive.ans"},
        {"ctl\x1b]0;t\x07.ans", "ctl_]0;t_.ans"},
        {".hidden", "_.hidden"},
        {"..", "_"},
        {"//", "_"},
    };
    for (const Case& c : cases) EXPECT_EQ(flat_entry_name(c.name), c.flat) << c.name;
}

TEST_F(PackReaderTest, APackInMemoryReadsAsTheSameFile)
{
    ASSERT_TRUE(write_pack("memory.7z", {{"b.ans", "bee"}, {"a.ans", "ay"}}));
    std::string bytes = file_bytes("memory.7z");
    // The empty path plus pointer and size is the in-memory form. bytes must outlive source,
    // because only a pointer into it is held.
    pack_source source{"", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    pack_listing listing;
    std::string problem;
    ASSERT_TRUE(list_pack(source, listing, problem)) << problem;
    ASSERT_EQ(listing.entries.size(), 2u);
    // The entries were written as b then a, so "a.ans" coming first shows sorting applies to
    // memory too.
    EXPECT_EQ(listing.entries[0].name, "a.ans");
    pack_entry_bytes entry;
    ASSERT_TRUE(read_pack_entry(source, "b.ans", entry, problem)) << problem;
    EXPECT_EQ(text_of(entry.head), "bee");
}

}  // namespace
