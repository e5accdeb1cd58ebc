// The SAUCE reader on made-up blocks (every field, every malformed shape)
// and on real pictures of the corpus, whole and from their last bytes only.
#include "formats/sauce.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

void put_text(bytes& record, size_t offset, size_t field_bytes, const std::string& text,
              char padding = ' ')
{
    for (size_t i = 0; i < field_bytes; ++i)
        record[offset + i] = static_cast<uint8_t>(i < text.size() ? text[i] : padding);
}

struct record_fields {
    std::string version = "00";
    uint8_t data_type = SAUCE_DATA_TYPE_CHARACTER;
    uint8_t comment_count = 0;
    uint8_t flags = 0;
};

bytes make_record(const record_fields& fields)
{
    bytes record(SAUCE_RECORD_BYTES, 0);
    put_text(record, SAUCE_ID_OFFSET, SAUCE_ID_BYTES, "SAUCE");
    put_text(record, SAUCE_VERSION_OFFSET, SAUCE_VERSION_BYTES, fields.version);
    put_text(record, SAUCE_TITLE_OFFSET, SAUCE_TITLE_BYTES, "Dawn \x84ver the bay");
    put_text(record, SAUCE_AUTHOR_OFFSET, SAUCE_AUTHOR_BYTES, "Ann", '\0');
    put_text(record, SAUCE_GROUP_OFFSET, SAUCE_GROUP_BYTES, std::string("Crew\0junk", 9));
    put_text(record, SAUCE_DATE_OFFSET, SAUCE_DATE_BYTES, "19960412");
    const uint8_t numbers[] = {
        0x34, 0x12, 0, 0, fields.data_type,     1,           80, 0, 0x2C, 0x01,
        0,    0,    0, 0, fields.comment_count, fields.flags};
    std::copy(std::begin(numbers), std::end(numbers), record.begin() + SAUCE_FILE_SIZE_OFFSET);
    put_text(record, SAUCE_FONT_NAME_OFFSET, SAUCE_FONT_NAME_BYTES, "IBM VGA", '\0');
    return record;
}

bytes comment_block(const std::vector<std::string>& lines)
{
    bytes block = {'C', 'O', 'M', 'N', 'T'};
    for (const std::string& line : lines) {
        bytes padded(SAUCE_COMMENT_LINE_BYTES, 0);
        put_text(padded, 0, SAUCE_COMMENT_LINE_BYTES, line);
        block.insert(block.end(), padded.begin(), padded.end());
    }
    return block;
}

bytes operator+(bytes a, const bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const bytes PICTURE = {'\x1b', '[', '3', '1', 'm', 'h', 'i', '\r', '\n'};
const bytes END_OF_FILE = {SAUCE_END_OF_FILE};

sauce_record read_whole(const bytes& file)
{
    return read_sauce(file.data(), file.size(), file.size());
}

TEST(Sauce, EveryFieldOfAFullBlock)
{
    record_fields fields;
    fields.comment_count = 2;
    fields.flags = 0x13;  // iCE, 8-pixel letters, square pixels
    bytes file =
        PICTURE + END_OF_FILE + comment_block({"first line", "second"}) + make_record(fields);
    sauce_record sauce = read_whole(file);
    ASSERT_TRUE(sauce.found);
    EXPECT_EQ(sauce.title, "Dawn \x84ver the bay");
    EXPECT_EQ(sauce.author, "Ann");
    EXPECT_EQ(sauce.group, "Crew") << "a NUL ends the text";
    EXPECT_EQ(sauce.date, "19960412");
    EXPECT_EQ(sauce_date_text(sauce), "1996-04-12");
    EXPECT_EQ(sauce.file_size, 0x1234u);
    EXPECT_EQ(sauce.data_type, SAUCE_DATA_TYPE_CHARACTER);
    EXPECT_EQ(sauce.file_type, 1);
    EXPECT_EQ(sauce.type_info[0], 80);
    EXPECT_EQ(sauce.type_info[1], 300);
    EXPECT_EQ(sauce.comment_count, 2);
    EXPECT_TRUE(sauce.ice_colours);
    EXPECT_EQ(sauce.letter_spacing, sauce_letter_spacing::eight_pixels);
    EXPECT_EQ(sauce.aspect_ratio, sauce_aspect_ratio::square);
    EXPECT_EQ(sauce.font_name, "IBM VGA");
    EXPECT_EQ(sauce.comments, (std::vector<std::string>{"first line", "second"}));
    EXPECT_EQ(sauce.block_start, PICTURE.size());
    EXPECT_EQ(sauce.comments_start, PICTURE.size() + 1);
    EXPECT_EQ(sauce.record_start, file.size() - SAUCE_RECORD_BYTES);
}

struct shape_case {
    const char* name;
    bytes file;
    bool found;
    size_t block_start;  // meaningful when found
    size_t comments;
};

bytes without_first_byte(bytes file)
{
    file.erase(file.begin());
    return file;
}

record_fields with_comments(uint8_t count)
{
    record_fields fields;
    fields.comment_count = count;
    return fields;
}

record_fields with_version(const char* version)
{
    record_fields fields;
    fields.version = version;
    return fields;
}

TEST(Sauce, ShapesOfTheBlockAndMalformedOnes)
{
    const size_t P = PICTURE.size();
    const shape_case cases[] = {
        {"no SAUCE", PICTURE, false, 0, 0},
        {"empty file", {}, false, 0, 0},
        {"shorter than a record", without_first_byte(make_record({})), false, 0, 0},
        {"another version", PICTURE + make_record(with_version("01")), false, 0, 0},
        {"record alone is the whole file", make_record({}), true, 0, 0},
        {"no 1Ah before the record", PICTURE + make_record({}), true, P, 0},
        {"1Ah before the record", PICTURE + END_OF_FILE + make_record({}), true, P, 0},
        {"no 1Ah before the comments",
         PICTURE + comment_block({"x"}) + make_record(with_comments(1)), true, P, 1},
        {"count larger than the block",
         PICTURE + END_OF_FILE + comment_block({"x"}) + make_record(with_comments(3)), true,
         P + 1 + 5 + 64, 0},
        {"count smaller than the block",
         PICTURE + comment_block({"x", "y"}) + make_record(with_comments(1)), true, P + 5 + 2 * 64,
         0},
        {"count pointing before the file", make_record(with_comments(255)), true, 0, 0},
        {"comments with nothing before them",
         comment_block({"only"}) + make_record(with_comments(1)), true, 0, 1},
    };
    for (const shape_case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size copy, so a read past the end shows under ASan.
        bytes exact = c.file;
        sauce_record sauce = read_sauce(exact.data(), exact.size(), exact.size());
        EXPECT_EQ(sauce.found, c.found);
        if (!c.found) continue;
        EXPECT_EQ(sauce.block_start, c.block_start);
        EXPECT_EQ(sauce.comments.size(), c.comments);
        EXPECT_EQ(sauce.title, "Dawn \x84ver the bay");
    }
}

TEST(Sauce, FlagsSplitOnlyForTextModePictures)
{
    struct {
        uint8_t data_type;
        uint8_t flags;
        bool ice;
        sauce_letter_spacing spacing;
        sauce_aspect_ratio aspect;
    } cases[] = {
        {SAUCE_DATA_TYPE_CHARACTER, 0x00, false, sauce_letter_spacing::legacy,
         sauce_aspect_ratio::legacy},
        {SAUCE_DATA_TYPE_CHARACTER, 0x05, true, sauce_letter_spacing::nine_pixels,
         sauce_aspect_ratio::legacy},
        {SAUCE_DATA_TYPE_CHARACTER, 0x1E, false, sauce_letter_spacing::invalid,
         sauce_aspect_ratio::invalid},
        {SAUCE_DATA_TYPE_BINARY_TEXT, 0x09, true, sauce_letter_spacing::legacy,
         sauce_aspect_ratio::stretch},
        {0 /* none */, 0x1F, false, sauce_letter_spacing::legacy, sauce_aspect_ratio::legacy},
        {2 /* bitmap */, 0x01, false, sauce_letter_spacing::legacy, sauce_aspect_ratio::legacy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.data_type) << " " << int(c.flags));
        record_fields fields;
        fields.data_type = c.data_type;
        fields.flags = c.flags;
        sauce_record sauce = read_whole(make_record(fields));
        EXPECT_EQ(sauce.flags, c.flags);
        EXPECT_EQ(sauce.ice_colours, c.ice);
        EXPECT_EQ(sauce.letter_spacing, c.spacing);
        EXPECT_EQ(sauce.aspect_ratio, c.aspect);
    }
}

TEST(Sauce, OffsetsCountInTheFileWhenOnlyItsEndIsGiven)
{
    bytes file =
        bytes(100000, 'x') + END_OF_FILE + comment_block({"c"}) + make_record(with_comments(1));
    bytes tail(file.end() - SAUCE_BLOCK_MAX_BYTES, file.end());
    sauce_record sauce = read_sauce(tail.data(), tail.size(), file.size());
    EXPECT_EQ(sauce.block_start, 100000u);
    EXPECT_EQ(sauce.comments, std::vector<std::string>{"c"});
    // A tail cut inside the comment block keeps the record, not the comments.
    bytes short_tail(file.end() - SAUCE_RECORD_BYTES - 10, file.end());
    sauce = read_sauce(short_tail.data(), short_tail.size(), file.size());
    EXPECT_TRUE(sauce.found);
    EXPECT_TRUE(sauce.comments.empty());
    EXPECT_EQ(sauce.block_start, file.size() - SAUCE_RECORD_BYTES);
}

TEST(Sauce, DateShownAsStoredUnlessEightDigits)
{
    sauce_record sauce;
    for (const char* date : {"", "1996041", "1996-4-1", "19960412x"}) {
        sauce.date = date;
        EXPECT_EQ(sauce_date_text(sauce), date);
    }
}

bytes corpus_file(const std::string& name)
{
    std::ifstream in(std::string(BRINDLECAP_CORPUS) + "/" + name, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Sauce, CorpusPictures)
{
    struct {
        const char* file;
        size_t size;
        const char* title;
        const char* author;
        const char* group;
        bool ice;
        size_t comments;
        size_t block_from_end;
    } cases[] = {
        // No 1Ah: the block starts at its comments.
        {"moeb__build__alpha-king-moebius-masked.ans", 4141, "moebius branding", "alpha king",
         "blocktronics", false, 1, 128 + 5 + 64},
        {"raa__demo__ansi__CT-DIE_HARD.ANS", 9911, "Die Hard", "Cthulu", "Mistigris", true, 0, 129},
        {"adv__adverts__xibalba1.ans", 22679, "Xibalba Girl", "NuSkooler+Sudndeath", "", true, 1,
         1 + 5 + 64 + 128},
        // Far longer than the viewer's buffer.
        {"itm__corpus__input__JD-CH01.ANS", 1000000, "Channel Zer0", "JED", "ACiD Productions",
         false, 0, 129},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        bytes file = corpus_file(c.file);
        if (file.empty()) GTEST_SKIP() << "no corpus at " << BRINDLECAP_CORPUS;
        ASSERT_EQ(file.size(), c.size);
        size_t tail_size = std::min(file.size(), SAUCE_BLOCK_MAX_BYTES);
        bytes tail(file.end() - static_cast<long>(tail_size), file.end());
        for (const sauce_record& sauce :
             {read_whole(file), read_sauce(tail.data(), tail.size(), file.size())}) {
            ASSERT_TRUE(sauce.found);
            EXPECT_EQ(sauce.title, c.title);
            EXPECT_EQ(sauce.author, c.author);
            EXPECT_EQ(sauce.group, c.group);
            EXPECT_EQ(sauce.ice_colours, c.ice);
            EXPECT_EQ(sauce.comments.size(), c.comments);
            EXPECT_EQ(sauce.block_start, c.size - c.block_from_end);
        }
    }
}

}  // namespace
