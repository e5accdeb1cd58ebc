// The picture part of a file, the one reading the viewer, the PNG export and
// --info share: how much of the head is the picture, and the author code at
// its end, never inside a SAUCE block.
#include "formats/picture_part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "formats/picture.h"
#include "support/sauce_block.h"

namespace {

std::string author_record(uint8_t start_mode)
{
    uint8_t author[AUTHOR_RECORD_AUTHOR_BYTES] = {'A', 'n', 'n'};
    uint8_t description[AUTHOR_RECORD_DESCRIPTION_BYTES] = {'Q', 'u', 'a', 'y'};
    uint8_t record[AUTHOR_RECORD_BYTES];
    build_author_record(record, author, start_mode, description, 0);
    return std::string(reinterpret_cast<char*>(record), sizeof record);
}

// The file's ends as a reader hands them in: its first 64000 bytes and its
// last SAUCE_BLOCK_MAX_BYTES.
picture_part part_of(const std::string& file)
{
    auto bytes = reinterpret_cast<const uint8_t*>(file.data());
    size_t head = std::min<size_t>(file.size(), MAX_PICTURE_BYTES);
    size_t tail = std::min(file.size(), SAUCE_BLOCK_MAX_BYTES);
    return find_picture_part(bytes, head, bytes + file.size() - tail, tail, file.size());
}

sauce_fields group(const std::string& name, bool end_of_file = true)
{
    sauce_fields fields;
    fields.group = name;
    fields.end_of_file = end_of_file;
    return fields;
}

TEST(PicturePart, EndsBeforeTheSauceBlockWithTheAuthorCodeLast)
{
    const std::string art = "X\r\nY";
    const std::string coded = art + author_record(1);
    // The 1Ah at 63 bytes from the end of a record without its end-of-file
    // byte: the third byte of the group's name.
    static_assert(SAUCE_GROUP_OFFSET + 3 == SAUCE_RECORD_BYTES - AUTHOR_RECORD_BYTES);
    const std::string long_art(MAX_PICTURE_BYTES + 100, 'x');
    std::string long_coded = long_art;
    long_coded.replace(MAX_PICTURE_BYTES - AUTHOR_RECORD_BYTES, AUTHOR_RECORD_BYTES,
                       author_record(1));
    struct part_case {
        const char* name;
        std::string file;
        size_t length;
        bool author_code;
        bool sauce;
        bool cut_short;
    };
    const part_case cases[] = {
        {"no record, no block", art, art.size(), false, false, false},
        {"an author code", coded, coded.size(), true, false, false},
        {"an author code, then SAUCE (as -A leaves it)", coded + sauce_block(group("Crew")),
         coded.size(), true, true, false},
        {"the same with comments", coded + sauce_block([] {
                                       sauce_fields fields;
                                       fields.comments = {"one", "two"};
                                       return fields;
                                   }()),
         coded.size(), true, true, false},
        {"a group holding 1Ah is no author code", art + sauce_block(group("Cre\x1a", false)),
         art.size(), false, true, false},
        {"an author code at the end of a long file's first 64000 bytes", long_coded,
         MAX_PICTURE_BYTES, true, false, true},
        {"an author code past them is not seen", long_art + author_record(1), MAX_PICTURE_BYTES,
         false, false, true},
        {"a long file's SAUCE block is still found", long_art + sauce_block(group("Crew")),
         MAX_PICTURE_BYTES, false, true, true},
        {"shorter than a record", "\x1a", 1, false, false, false},
        {"empty", "", 0, false, false, false},
    };
    for (const part_case& c : cases) {
        SCOPED_TRACE(c.name);
        picture_part part = part_of(c.file);
        EXPECT_EQ(part.length, c.length);
        EXPECT_EQ(part.has_author_code, c.author_code);
        EXPECT_EQ(part.sauce.found, c.sauce);
        EXPECT_EQ(part.cut_short, c.cut_short);
        EXPECT_EQ(picture_part_size(part), c.length - (c.author_code ? AUTHOR_RECORD_BYTES : 0));
        if (c.author_code) {
            EXPECT_STREQ(part.author_code.author, "Ann");
            EXPECT_STREQ(part.author_code.description, "Quay");
            EXPECT_EQ(part.author_code.start_mode, 1);
        }
    }
}

// A tail that could not be read finds no block, and the author code is
// looked for at the end of the head as it is.
TEST(PicturePart, WithoutTheTailTheHeadIsThePicture)
{
    std::string file = "art" + author_record(0) + sauce_block(group("Crew"));
    auto bytes = reinterpret_cast<const uint8_t*>(file.data());
    picture_part part = find_picture_part(bytes, file.size(), nullptr, 0, file.size());
    EXPECT_FALSE(part.sauce.found);
    EXPECT_EQ(part.length, file.size());
    EXPECT_FALSE(part.has_author_code);
}

}  // namespace
