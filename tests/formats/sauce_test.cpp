// The SAUCE reader on made-up blocks (every field, every malformed shape)
// and on real pictures of the corpus, whole and from their last bytes only.
#include "formats/sauce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/sauce_block.h"

namespace {

// A short ANSI picture that stands before the SAUCE block, so block offsets are measured from a
// start other than zero.
const std::string PICTURE = "\x1b[31mhi\r\n";
// Shorthands for the size of the record and of one comment line, from which the expected offsets
// are built.
constexpr size_t RECORD = SAUCE_RECORD_BYTES;
constexpr size_t LINE = SAUCE_COMMENT_LINE_BYTES;

// Read from an exact-size copy, so that a read past the end shows under ASan.
sauce_record read_whole(const std::string& file)
{
    std::vector<uint8_t> exact(file.begin(), file.end());
    // The whole file is handed in, so its own size is also the total the offsets count in.
    return read_sauce(exact.data(), exact.size(), exact.size());
}

TEST(Sauce, EveryFieldOfAFullBlock)
{
    sauce_fields fields;
    // A byte above 7Fh stays as stored, and the NUL inside the group, with bytes after it, tests
    // where that text is cut.
    fields.title = "Dawn \x84ver the bay";
    fields.group = std::string("Crew\0junk", 9);
    // The text fields are padded with NUL; the expected texts carry no padding either way.
    fields.padding = '\0';
    fields.file_size = 0x1234;
    fields.lines = 300;
    fields.flags = 0x13;  // iCE, 8-pixel letters, square pixels
    fields.comments = {"first line", "second"};
    std::string file = PICTURE + sauce_block(fields);
    sauce_record sauce = read_whole(file);
    ASSERT_TRUE(sauce.found);
    EXPECT_EQ(sauce.title, "Dawn \x84ver the bay");
    // The author, date, type_info[0] and font name come from sauce_fields' defaults; only the
    // fields set above belong to this test.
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
    // The 1Ah that ends the picture opens the block, so the comments start one byte after
    // block_start.
    EXPECT_EQ(sauce.comments_start, PICTURE.size() + 1);
    EXPECT_EQ(sauce.record_start, file.size() - RECORD);
}

sauce_fields plain() { return {}; }

sauce_fields without_end_of_file(sauce_fields fields)
{
    fields.end_of_file = false;
    return fields;
}

// An explicit count is written in place of the number of lines, so a record can claim more or
// fewer comments than the block holds.
sauce_fields with_comments(std::vector<std::string> lines, int count = -1)
{
    sauce_fields fields;
    fields.comments = std::move(lines);
    fields.comment_count = count;
    return fields;
}

TEST(Sauce, ShapesOfTheBlockAndMalformedOnes)
{
    // P is where the block starts when the picture precedes it; when a 1Ah is present it belongs
    // to the block.
    const size_t P = PICTURE.size();
    sauce_fields version_01;
    version_01.version = "01";
    const struct {
        const char* name;
        std::string file;
        bool found;
        size_t block_start;  // when found
        size_t comments;
    } cases[] = {
        {"no SAUCE", PICTURE, false, 0, 0},
        {"empty file", "", false, 0, 0},
        {"shorter than a record", sauce_record_bytes(plain()).substr(1), false, 0, 0},
        {"another version", PICTURE + sauce_block(version_01), false, 0, 0},
        {"record alone is the whole file", sauce_record_bytes(plain()), true, 0, 0},
        {"no 1Ah before the record", PICTURE + sauce_record_bytes(plain()), true, P, 0},
        {"1Ah before the record", PICTURE + sauce_block(plain()), true, P, 0},
        {"no 1Ah before the comments",
         PICTURE + sauce_block(without_end_of_file(with_comments({"x"}))), true, P, 1},
        {"count larger than the block", PICTURE + sauce_block(with_comments({"x"}, 3)), true,
         P + 1 + 5 + LINE, 0},
        {"count smaller than the block", PICTURE + sauce_block(with_comments({"x", "y"}, 1)), true,
         P + 1 + 5 + 2 * LINE, 0},
        {"count pointing before the file", sauce_record_bytes(with_comments({}, 255)), true, 0, 0},
        {"comments with nothing before them",
         sauce_block(without_end_of_file(with_comments({"only"}))), true, 0, 1},
    };
    // When the comment count does not match the block, the comments are dropped and the block is
    // the record alone: with 3 claimed and one line stored, block_start is P + 1 + 5 + LINE, past
    // the 1Ah, the five-byte comment ID and the line. A count of 255 in a file of just the record
    // still finds the record at 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sauce_record sauce = read_whole(c.file);
        EXPECT_EQ(sauce.found, c.found);
        if (!c.found) continue;
        EXPECT_EQ(sauce.block_start, c.block_start);
        EXPECT_EQ(sauce.comments.size(), c.comments);
        // Every record here keeps the default title, which also shows it was read from the right
        // place.
        EXPECT_EQ(sauce.title, "Title");
    }
}

// The flags split into iCE (bit 0), letter spacing (bits 1-2: 01 eight, 10 nine, 11 invalid) and
// aspect (bits 3-4: 01 stretch, 10 square, 11 invalid), but only for character and binary text;
// 1Eh gives invalid for both, and 09h gives iCE with stretch.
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
        sauce_fields fields;
        fields.data_type = c.data_type;
        fields.flags = c.flags;
        sauce_record sauce = read_whole(sauce_record_bytes(fields));
        // The raw byte is kept for every data type; only the split fields depend on the type.
        EXPECT_EQ(sauce.flags, c.flags);
        EXPECT_EQ(sauce.ice_colours, c.ice);
        EXPECT_EQ(sauce.letter_spacing, c.spacing);
        EXPECT_EQ(sauce.aspect_ratio, c.aspect);
    }
}

TEST(Sauce, OffsetsCountInTheFileWhenOnlyItsEndIsGiven)
{
    constexpr size_t PICTURE_BYTES = 100000;
    // The file is longer than the tail, so the reader sees only the end and learns from the total
    // size where that end sits.
    std::string file = std::string(PICTURE_BYTES, 'x') + sauce_block(with_comments({"c"}));
    std::vector<uint8_t> tail(file.end() - SAUCE_BLOCK_MAX_BYTES, file.end());
    sauce_record sauce = read_sauce(tail.data(), tail.size(), file.size());
    // block_start counts from the file's start, giving 100000, not from the tail's first byte.
    EXPECT_EQ(sauce.block_start, PICTURE_BYTES);
    EXPECT_EQ(sauce.comments, std::vector<std::string>{"c"});
    // A tail cut inside the comment block keeps the record, not the comments.
    std::vector<uint8_t> short_tail(file.end() - RECORD - 10, file.end());
    sauce = read_sauce(short_tail.data(), short_tail.size(), file.size());
    EXPECT_TRUE(sauce.found);
    EXPECT_TRUE(sauce.comments.empty());
    // With the comments out of reach, the block is the record alone, starting RECORD bytes before
    // the end.
    EXPECT_EQ(sauce.block_start, file.size() - RECORD);
}

TEST(Sauce, DateShownAsStoredUnlessEightDigits)
{
    sauce_record sauce;
    // A date is reformatted only when it is exactly eight digits; one that is too short, has
    // dashes or contains a letter comes back as stored, and an empty one stays empty.
    for (const char* date : {"", "1996041", "1996-4-1", "1996041x"}) {
        sauce.date = date;
        EXPECT_EQ(sauce_date_text(sauce), date);
    }
}

std::string corpus_file(const std::string& name)
{
    // A file that cannot be opened reads as empty, which the test takes to mean the corpus is
    // absent.
    std::ifstream in(std::string(BRINDLECAP_CORPUS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
        // Without a 1Ah the block is the comment block plus the record; with one, it is the 1Ah,
        // any comment block and the record.
        size_t block_from_end;
    } cases[] = {
        // No 1Ah: the block starts at its comments.
        {"moeb__build__alpha-king-moebius-masked.ans", 4141, "moebius branding", "alpha king",
         "blocktronics", false, 1, RECORD + 5 + LINE},
        {"raa__demo__ansi__CT-DIE_HARD.ANS", 9911, "Die Hard", "Cthulu", "Mistigris", true, 0,
         1 + RECORD},
        {"adv__adverts__xibalba1.ans", 22679, "Xibalba Girl", "NuSkooler+Sudndeath", "", true, 1,
         1 + 5 + LINE + RECORD},
        // Far longer than the viewer's buffer.
        {"itm__corpus__input__JD-CH01.ANS", 1000000, "Channel Zer0", "JED", "ACiD Productions",
         false, 0, 1 + RECORD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string file = corpus_file(c.file);
        if (file.empty()) GTEST_SKIP() << "no corpus at " << BRINDLECAP_CORPUS;
        ASSERT_EQ(file.size(), c.size);
        // The last SAUCE_BLOCK_MAX_BYTES, or the whole file if it is shorter, as a reader takes
        // them; the one-million-byte file checks that the tail alone yields offsets in the whole
        // file.
        size_t tail_size = std::min(file.size(), SAUCE_BLOCK_MAX_BYTES);
        std::vector<uint8_t> tail(file.end() - static_cast<long>(tail_size), file.end());
        // Reading the whole file and reading only its tail must agree on every field and on the
        // block's offset.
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
