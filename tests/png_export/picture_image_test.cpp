// The export's reading of a picture and its command line: what the image
// holds, how tall it is, what it says about cut pictures, and its options.
#include "png_export/picture_image.h"

#include <gtest/gtest.h>

#include "formats/author_code.h"
#include "formats/sauce.h"
#include "png_export/output_file.h"
#include "png_export/png_options.h"
#include "support/sauce_block.h"
#include "support/scratch_folder.h"

namespace {

// Writes the bytes as p.ans in a scratch folder and loads them. If loading fails the expectation
// reports the problem, and the picture is still returned.
loaded_picture picture_of(const std::string& bytes)
{
    ScratchFolder folder;
    loaded_picture picture;
    std::string problem;
    EXPECT_TRUE(load_picture(folder.write("p.ans", bytes), picture, problem)) << problem;
    return picture;
}

// A record with author "Ann" and description "XYZ". In the cases below, start mode 1 asks for 50
// rows (font height 8) and 0 asks for 25 (height 16).
std::string author_record(uint8_t start_mode)
{
    uint8_t author[AUTHOR_RECORD_AUTHOR_BYTES] = {'A', 'n', 'n'};
    uint8_t description[AUTHOR_RECORD_DESCRIPTION_BYTES] = {'X', 'Y', 'Z'};
    uint8_t record[AUTHOR_RECORD_BYTES];
    build_author_record(record, author, start_mode, description, 0);
    return std::string(reinterpret_cast<char*>(record), sizeof record);
}

// A SAUCE block of a character picture: 1Ah (when asked), `comment_lines`
// comment lines, and the record with its iCE flag.
std::string sauce_block(bool ice, bool end_of_file = true, int comment_lines = 0)
{
    // A zero-filled record with only the ID, the types, the comment count and the flags set.
    std::string record(SAUCE_RECORD_BYTES, '\0');
    record.replace(SAUCE_ID_OFFSET, 7, "SAUCE00");
    record[SAUCE_DATA_TYPE_OFFSET] = static_cast<char>(SAUCE_DATA_TYPE_CHARACTER);
    record[SAUCE_FILE_TYPE_OFFSET] = 1;  // ANSi
    record[SAUCE_COMMENT_COUNT_OFFSET] = static_cast<char>(comment_lines);
    record[SAUCE_FLAGS_OFFSET] = ice ? 1 : 0;
    std::string comments;
    if (comment_lines > 0)
        comments = "COMNT" + std::string(comment_lines * SAUCE_COMMENT_LINE_BYTES, 'c');
    // The comment block comes between the optional 1Ah and the record.
    return (end_of_file ? "\x1a" : "") + comments + record;
}

struct height_case {
    const char* name;
    std::string bytes;
    int rows_option;
    int rows;         // text rows in the image
    int font_height;  // scan lines a row
};

TEST(PictureImage, HoldsRowsUpToTheLastInUseAtTheAuthorCodesHeight)
{
    // rows_option 0 follows the author code; --rows overrides it, so 25 gives height 16 even where
    // the code asks for 50. An empty picture still has one row. Line feeds after the last glyph
    // add no row, but a space with a coloured background does.
    const height_case cases[] = {
        {"empty", "", 0, 1, 16},
        {"one glyph", "X", 0, 1, 16},
        {"blank rows between", "X\r\n\r\n\r\nY", 0, 4, 16},
        {"trailing line feeds only", "X\r\n\r\n\r\n", 0, 1, 16},
        {"a cursor move", "\x1b[5;1HZ", 0, 5, 16},
        {"a space in colour counts", "\r\n\x1b[44m ", 0, 2, 16},
        {"author code asks for 50 rows", "X\r\nY" + author_record(1), 0, 2, 8},
        {"author code asks for 25 rows", "X\r\nY" + author_record(0), 0, 2, 16},
        {"--rows 25 over the author code", "X" + author_record(1), 25, 1, 16},
        {"--rows 50 on a plain picture", "X", 50, 1, 8},
    };
    for (const height_case& c : cases) {
        SCOPED_TRACE(c.name);
        loaded_picture picture = picture_of(c.bytes);
        picture_page page = interpret_picture(picture);
        EXPECT_EQ(page.rows, c.rows);
        EXPECT_EQ(picture_font_height(picture, c.rows_option), c.font_height);
        EXPECT_TRUE(picture_notes(picture, page).empty());
    }
}

// Right after a carriage return 1Ah is a glyph, so a record drawn would
// show over the first row.
TEST(PictureImage, TheAuthorCodeIsNeverDrawn)
{
    // After "top\r" the cursor is back in column 0, so a record that was drawn would overwrite
    // 't'.
    loaded_picture picture = picture_of("top\r" + author_record(1));
    picture_page page = interpret_picture(picture);
    EXPECT_TRUE(picture.fifty_rows);
    EXPECT_EQ(picture.picture_bytes, 4u);
    EXPECT_EQ(page.cells[0], 't');
    // Cells hold a character and then its attribute, so 3 * 2 is the fourth cell's character,
    // which stays 0.
    EXPECT_EQ(page.cells[3 * 2], 0);
}

TEST(PictureImage, TheSauceBlockIsLeftOutAndItsICEColoursKept)
{
    struct sauce_case {
        const char* name;
        std::string picture;
        std::string block;
        bool ice;
    };
    const std::string big_picture(60000, 'x');
    const sauce_case cases[] = {
        {"with 1Ah, no iCE", "top\r", sauce_block(false), false},
        {"with iCE", "top\r", sauce_block(true), true},
        // After a CR the record's bytes would be glyphs over the first row.
        {"no 1Ah, right after a CR", "top\r", sauce_block(true, false), true},
        {"comments", "top\r", sauce_block(false, true, 3), false},
        // The file passes 64000 bytes only by its comments: nothing is cut.
        {"long comments", big_picture, sauce_block(false, true, 160), false},
    };
    for (const sauce_case& c : cases) {
        SCOPED_TRACE(c.name);
        loaded_picture picture = picture_of(c.picture + c.block);
        picture_page page = interpret_picture(picture);
        // picture_bytes counts only the bytes before the block, whether or not a 1Ah comes before
        // it.
        EXPECT_EQ(picture.picture_bytes, c.picture.size());
        EXPECT_EQ(picture.ice_colours, c.ice);
        EXPECT_EQ(page.ice_colours, c.ice);
        EXPECT_EQ(page.cells[0], c.picture[0]);
        EXPECT_FALSE(picture.cut_short);
    }
}

// SAUCE's width of a character picture narrower than the screen makes the
// image that narrow; any other width, or a type whose first type info is no
// width in columns, leaves the 80 columns the interpreter draws in.
TEST(PictureImage, ANarrowerPictureIsDrawnAtItsSauceWidth)
{
    struct Case {
        uint8_t data_type, file_type;
        uint16_t columns;
        int shown;
    } cases[] = {
        {SAUCE_DATA_TYPE_CHARACTER, 1, 40, 40},
        {SAUCE_DATA_TYPE_CHARACTER, 0, 1, 1},
        {SAUCE_DATA_TYPE_CHARACTER, 2, 79, 79},
        {SAUCE_DATA_TYPE_CHARACTER, 1, 80, 80},
        {SAUCE_DATA_TYPE_CHARACTER, 1, 0, 80},
        {SAUCE_DATA_TYPE_CHARACTER, 1, 132, 80},
        {SAUCE_DATA_TYPE_CHARACTER, 3, 40, 80},  // RIP counts pixels
        {0, 1, 40, 80},                          // no type
    };
    // Three rows: "A" to the 40th column, then "B" to the 80th; the last
    // row only past the 40th column.
    const std::string rows = std::string(40, 'A') + std::string(40, 'B') + std::string(40, 'C') +
                             std::string(40, 'D') + "\x1b[41CE";
    const vga_font font;
    for (const Case& c : cases) {
        sauce_fields fields;
        fields.data_type = c.data_type;
        fields.file_type = c.file_type;
        fields.columns = c.columns;
        // The overload that takes sauce_fields.
        picture_page page = interpret_picture(picture_of(rows + ::sauce_block(fields)));
        SCOPED_TRACE(::testing::Message() << "type " << int(c.data_type) << "/" << int(c.file_type)
                                          << ", " << c.columns << " columns");
        ASSERT_EQ(page.columns, c.shown);
        // With 40 shown, cell 39 is 'A' and cell 40 opens row 1 with 'C', and 'E' at column 41 is
        // cut off, leaving 2 rows. With 79 shown, cell 78 is 'B' and row 2 stays.
        EXPECT_EQ(page.cells[(c.shown - 1) * 2], c.shown <= 40 ? 'A' : 'B')
            << "the first row's last";
        EXPECT_EQ(page.cells[c.shown * 2], 'C') << "the second row's first";
        EXPECT_EQ(page.rows, c.shown <= 40 ? 2 : 3)
            << "a row in use only where it is cut off is gone";
        // 9 dots by 16 lines a cell, one byte a dot: 40 columns by 2 rows is 40 * 9 * 16 * 2 =
        // 11520.
        std::vector<uint8_t> pixels = paint_whole_picture(page, font, 9);
        EXPECT_EQ(pixels.size(), static_cast<size_t>(c.shown) * 9 * 16 * page.rows);
    }
}

TEST(PictureImage, APictureCutShortSaysSoOnce)
{
    std::string long_rows;
    // 230 rows pass the 200 rows a picture may hold.
    for (int row = 0; row < 230; ++row) long_rows += "row\r\n";
    // Bytes that keep drawing on the first row, to the viewer's limit.
    std::string full;
    while (full.size() < static_cast<size_t>(MAX_PICTURE_BYTES)) full += "\x1b[Hx";
    full.resize(MAX_PICTURE_BYTES);
    struct cut_case {
        std::string bytes;
        std::vector<std::string> notes;
    };
    const cut_case cases[] = {
        {long_rows, {"Cut at 200 of 230 rows: --modern shows it whole"}},
        {full, {}},
        {full + "x", {"Cut at 64000 of 64001 bytes: --modern shows it whole"}},
        {"\x1b[?7hart", {"The picture uses sequences of later art: --modern reads them"}},
    };
    for (const cut_case& c : cases) {
        loaded_picture picture = picture_of(c.bytes);
        EXPECT_EQ(picture_notes(picture, interpret_picture(picture)), c.notes) << c.bytes.size();
        // Even for the 64001-byte file, no more than the limit is kept.
        EXPECT_LE(picture.bytes.size(), static_cast<size_t>(MAX_PICTURE_BYTES));
    }
}

TEST(PictureImage, AnUnreadablePictureIsOneProblem)
{
    loaded_picture picture;
    std::string problem;
    EXPECT_FALSE(load_picture("/nonexistent/p.ans", picture, problem));
    // A missing file gives the system's error text; a folder is refused as not a plain file.
    EXPECT_EQ(problem, "No such file or directory");
    EXPECT_FALSE(load_picture("/", picture, problem));
    EXPECT_EQ(problem, "not a plain file");
}

TEST(PngOptions, ReadsEachFormAndRefusesMistakes)
{
    struct option_case {
        std::vector<std::string> words;
        bool valid;
        int dots, rows;
        std::string output;
        unsigned jobs;
        std::vector<std::string> files;
    };
    // A first word "--png" is skipped, and 0 or empty means "not given". "--" ends the options, so
    // "-o" and "-" after it are files. Refused: no files, --dots other than 8 or 9, --rows 24,
    // --jobs 0 or with trailing text, -o without a value, and an unknown option.
    const option_case cases[] = {
        {{"--png", "a.ans"}, true, 0, 0, "", 0, {"a.ans"}},
        {{"--dots", "8", "--rows", "50", "-o", "out", "--jobs", "3", "a", "b"},
         true,
         8,
         50,
         "out",
         3,
         {"a", "b"}},
        {{"a", "--rows", "25", "--", "-o", "-"}, true, 0, 25, "", 0, {"a", "-o", "-"}},
        {{"--png"}, false, 9, 0, "", 0, {}},
        {{"--dots", "7", "a"}, false, 0, 0, "", 0, {}},
        {{"--rows", "24", "a"}, false, 0, 0, "", 0, {}},
        {{"--jobs", "0", "a"}, false, 0, 0, "", 0, {}},
        {{"--jobs", "2x", "a"}, false, 0, 0, "", 0, {}},
        {{"a", "-o"}, false, 0, 0, "", 0, {}},
        {{"--width", "a"}, false, 0, 0, "", 0, {}},
    };
    for (const option_case& c : cases) {
        std::vector<std::string> words = c.words;
        // argv[0] is the program's name, as main receives it.
        words.insert(words.begin(), "brindlecap-png");
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        // Null-terminated, as argv is for main.
        argv.push_back(nullptr);
        png_options options;
        std::string problem;
        bool valid =
            parse_png_options(static_cast<int>(words.size()), argv.data(), options, problem);
        SCOPED_TRACE(testing::PrintToString(c.words));
        ASSERT_EQ(valid, c.valid) << problem;
        if (!valid) {
            // Every refusal must explain itself.
            EXPECT_FALSE(problem.empty());
            continue;
        }
        EXPECT_EQ(options.dots, c.dots);
        EXPECT_EQ(options.rows, c.rows);
        EXPECT_EQ(options.output, c.output);
        EXPECT_EQ(options.jobs, c.jobs);
        EXPECT_EQ(options.files, c.files);
    }
}

TEST(OutputFile, ImagePathFollowsTheOutputOption)
{
    ScratchFolder folder;
    // With no -o, ".png" is added to the picture's path; a name that is no folder is used as it
    // stands; an existing folder, with or without a trailing slash, takes the picture's base name
    // plus ".png".
    EXPECT_EQ(image_path("art/p.ans", ""), "art/p.ans.png");
    EXPECT_EQ(image_path("art/p.ans", "x.png"), "x.png");
    EXPECT_EQ(image_path("art/p.ans", folder.path()), folder.path() + "/p.ans.png");
    EXPECT_EQ(image_path("p.ans", folder.path() + "/"), folder.path() + "/p.ans.png");
}

}  // namespace
