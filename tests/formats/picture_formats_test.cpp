// The readers of the scene's other formats and the chooser between them:
// made-up files for each rule and each way a file can be broken, and the
// format corpus, where one picture saved in six formats must read alike.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/picture_file.h"
#include "formats/picture_readers.h"
#include "support/sauce_block.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// Copies every byte, embedded NULs included, since the std::string carries its own length; the
// tests build such strings with an explicit length wherever a NUL sits inside a literal.
bytes_t to_bytes(const std::string& text) { return bytes_t(text.begin(), text.end()); }

// Every reader is handed an exact-size copy, so that a read past the end
// shows under ASan.
text_picture read_as(picture_format format, const std::string& file, int columns = 0)
{
    bytes_t exact = to_bytes(file);
    // The same buffer serves as both the head and the tail of the file, as it would for a file
    // short enough to be read whole; the name "x" has no extension, and the format chosen here
    // goes unused: only the picture's length and its SAUCE record are taken.
    picture_file_part part =
        picture_file(exact.data(), exact.size(), exact.data(), exact.size(), exact.size(), "x");
    // read_picture gets the format named by the test, so a reader can be tried on bytes that the
    // chooser would give to another format.
    return read_picture(format, exact.data(), static_cast<size_t>(part.picture_bytes), part.sauce,
                        columns);
}

// A row's characters, a blank for character 0.
std::string row_text(const text_picture& picture, int row)
{
    // Walks the full width, then drops trailing blanks, so an expected row is written without
    // padding: in a width-2 picture whose second cell holds character 0, the cells give "C " and
    // the result is "C".
    std::string text;
    for (int column = 0; column < picture.width; ++column) {
        uint8_t character = picture_cell(picture, row, column)[0];
        text += character == 0 ? ' ' : static_cast<char>(character);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The second byte of a cell is its attribute; the first, read by row_text, is its character.
uint8_t attribute_at(const text_picture& picture, int row, int column)
{
    return picture_cell(picture, row, column)[1];
}

// Only the data type, file type and flags are set; every other field keeps sauce_fields' defaults.
// For binary text (data type 5) the file type is half the width, so sauce_of(5, 101) describes a
// picture 202 columns wide.
std::string sauce_of(uint8_t data_type, uint8_t file_type, uint8_t flags = 0)
{
    sauce_fields fields;
    fields.data_type = data_type;
    fields.file_type = file_type;
    fields.flags = flags;
    return sauce_block(fields);
}

// ---- The chooser.

TEST(PictureFile, FormatFromSauceThenSignatureThenExtension)
{
    // The signature includes the 1Ah after the four letters, and each case puts it at the very
    // start of the file.
    const std::string XBIN = "XBIN\x1a";
    struct choice {
        std::string head;
        std::string sauce;
        std::string name;
        picture_format expected;
    } const cases[] = {
        {"text", "", "a.ans", picture_format::ansi},
        {"text", "", "A.Bin", picture_format::bin},
        {"text", "", "a.xb", picture_format::xbin},
        {"text", "", "a.ADF", picture_format::adf},
        {"text", "", "a.idf", picture_format::idf},
        {"text", "", "a.pcb", picture_format::pcboard},
        {"text", "", "a.AVT", picture_format::avatar},
        {"text", "", "a.tnd", picture_format::tundra},
        {"text", "", "bin", picture_format::ansi},
        {"text", "", "dir.bin/a", picture_format::ansi},
        {XBIN, "", "a.ans", picture_format::xbin},
        {"\x04" "1.4", "", "a", picture_format::idf},
        {"\x18TUNDRA24", "", "a", picture_format::tundra},
        {"text", sauce_of(5, 40), "a.ans", picture_format::bin},
        {"text", sauce_of(6, 0), "a", picture_format::xbin},
        {"text", sauce_of(1, 4), "a.bin", picture_format::pcboard},
        {"text", sauce_of(1, 5), "a", picture_format::avatar},
        {"text", sauce_of(1, 8), "a", picture_format::tundra},
        // Character/ASCII or ANSI never overrules a signature or an extension.
        {"text", sauce_of(1, 1), "a.pcb", picture_format::pcboard},
        {XBIN, sauce_of(1, 0), "a.ans", picture_format::xbin},
        {"text", sauce_of(1, 1), "a.ans", picture_format::ansi},
    };
    // A SAUCE data and file type other than character ASCII or ANSI beats the extension. A
    // signature beats the extension too. The extension is compared without regard to case, and
    // only after a dot in the last path part, so "bin" and "dir.bin/a" fall back to ANSI.
    for (const choice& c : cases) {
        bytes_t file = to_bytes(c.head + c.sauce);
        picture_file_part part =
            picture_file(file.data(), file.size(), file.data(), file.size(), file.size(), c.name);
        EXPECT_EQ(part.format, c.expected) << c.name << " " << c.head;
        // picture_bytes stops where the SAUCE block begins, so it equals the head's length
        // whatever record follows.
        EXPECT_EQ(part.picture_bytes, c.head.size()) << c.name;
    }
}

TEST(PictureFile, BinWidthFromColumnsOptionElseSauceElse160)
{
    bytes_t record = to_bytes(sauce_of(5, 101));
    sauce_record sauce = read_sauce(record.data(), record.size(), record.size());
    // Without a columns option the width is twice the SAUCE file type, 2 × 101 = 202; an explicit
    // option of 80 wins over the record, and a record not found leaves the default.
    EXPECT_EQ(bin_width(sauce, NO_COLUMNS_OPTION), 202);
    EXPECT_EQ(bin_width(sauce, 80), 80);
    EXPECT_EQ(bin_width(sauce_record{}, NO_COLUMNS_OPTION), DEFAULT_BIN_WIDTH);
}

// ---- Binary text.

TEST(Bin, PairsFillRowsOfTheWidthAndSauceSaysIce)
{
    // The literals are split after each hex escape so that the next letter is not taken as another
    // hex digit; three pairs of character and attribute make six bytes, and SAUCE file type 1
    // gives a width of 2, with flags 01h for iCE colours.
    std::string file = std::string("A\x1f" "B\x2e" "C\x8f", 6) + sauce_of(5, 1, 0x01);
    text_picture picture = read_as(picture_format::bin, file);
    EXPECT_EQ(picture.width, 2);
    // Three cells at two per row need two rows, the second one half filled.
    ASSERT_EQ(picture.rows, 2);
    EXPECT_EQ(row_text(picture, 0), "AB");
    EXPECT_EQ(row_text(picture, 1), "C");
    EXPECT_EQ(attribute_at(picture, 1, 0), 0x8F);
    EXPECT_EQ(attribute_at(picture, 1, 1), 0x00) << "the rest of a short last row is blank";
    EXPECT_TRUE(picture.ice_colours);
    EXPECT_TRUE(picture.notice.empty());
    EXPECT_FALSE(picture.has_palette || picture.has_font);
}

TEST(Bin, ALoneLastByteIsNoticed)
{
    // Three bytes: one full pair, then a 'Z' without its attribute, which is dropped but reported
    // in the notice; the width comes from the columns argument, so no SAUCE is needed.
    text_picture picture = read_as(picture_format::bin, "A\x07Z", 80);
    EXPECT_EQ(row_text(picture, 0), "A");
    EXPECT_FALSE(picture.notice.empty());
}

// ---- XBin.

std::string xbin_header(int width, int height, int font_height, uint8_t flags)
{
    // Eleven bytes: the signature with its 1Ah, then width and height as two bytes each, low byte
    // first (5 gives 05h 00h), then the font height and the flags.
    std::string header = "XBIN\x1a";
    for (int value : {width, height}) {
        header += static_cast<char>(value & 0xFF);
        header += static_cast<char>(value >> 8);
    }
    header += static_cast<char>(font_height);
    header += static_cast<char>(flags);
    return header;
}

std::string xbin_palette()
{
    std::string palette;
    // Sixteen colours of three levels each, every byte equal to its own position, so the third
    // level of colour 15 is 15 × 3 + 2 = 47.
    for (int level = 0; level < 48; ++level) palette += static_cast<char>(level);
    return palette;
}

TEST(XBin, PaletteFontAndEveryKindOfRun)
{
    // 256 letters of 8 rows, one byte a row, matching the font height in the header.
    std::string font(256 * 8, '\x55');
    // 4 compressed + 8 non-blink + 2 font + 1 palette.
    std::string file = xbin_header(5, 2, 8, 0x0F) + xbin_palette() + font +
                       // two plain cells, a character run, an attribute run, a run of both
                       std::string("\x01" "A\x11" "B\x12", 5) + "\x41" "C\x21\x22" +
                       "\x81\x33" "DE" + "\xC4" "F\x44";
    // The cell bytes read as runs whose top two bits give the kind and whose low bits are one less
    // than the count: 01h gives two plain pairs, 41h one character with two attributes, 81h one
    // attribute with two characters, and C4h one pair repeated, here over the last four cells.
    text_picture picture = read_as(picture_format::xbin, file);
    ASSERT_TRUE(picture.notice.empty()) << picture.notice;
    EXPECT_EQ(picture.width, 5);
    ASSERT_EQ(picture.rows, 2);
    EXPECT_EQ(row_text(picture, 0), "ABCCD");
    EXPECT_EQ(row_text(picture, 1), "EFFFF") << "runs may cross rows";
    const uint8_t attributes[] = {0x11, 0x12, 0x21, 0x22, 0x33};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(attribute_at(picture, 0, column), attributes[column]) << column;
    EXPECT_EQ(attribute_at(picture, 1, 4), 0x44);
    EXPECT_TRUE(picture.ice_colours);
    ASSERT_TRUE(picture.has_palette);
    EXPECT_EQ(picture.palette.levels[15][2], 47);
    ASSERT_TRUE(picture.has_font);
    EXPECT_EQ(picture.font.height, 8);
    EXPECT_EQ(picture.font.characters, 256);
    EXPECT_EQ(picture.font.bitmap, bytes_t(font.begin(), font.end()));
    // An XBin font is drawn as letters eight dots wide.
    EXPECT_EQ(picture.dots, 8);
}

TEST(XBin, PlainCellsA512CharacterFontAndTheHeightsRowsOnly)
{
    // 512 letters at a font height of 2 make 1024 bytes; flags 12h ask for a font and for 512
    // letters, with no palette, compression or non-blink mode, so iCE colours stay off.
    std::string font(512 * 2, '\x0f');
    // Four plain pairs follow the font, two more than the header's 2 × 1 cells.
    std::string file = xbin_header(2, 1, 2, 0x12) + font + "AaBbCcDd";
    text_picture picture = read_as(picture_format::xbin, file);
    EXPECT_TRUE(picture.notice.empty()) << picture.notice;
    EXPECT_EQ(picture.font.characters, 512);
    EXPECT_EQ(picture.font.bitmap.size(), 1024u);
    ASSERT_EQ(picture.rows, 1) << "cells past the header's height are not the picture's";
    EXPECT_EQ(row_text(picture, 0), "AB");
    EXPECT_FALSE(picture.ice_colours);
}

TEST(XBin, BrokenFilesShowWhatIsSoundAndSaySo)
{
    // In order: a signature with no header, a zero width, a palette cut after two bytes, a font
    // height of 0, a font far shorter than 256 × 16 bytes, cells for two of three rows, a
    // compressed run of two cells cut in its second cell, and a run byte with nothing after one
    // whole row. rows counts only complete rows.
    struct broken {
        std::string file;
        int rows;
    } const cases[] = {
        {"XBIN", 0},
        {xbin_header(0, 1, 16, 0), 0},
        {xbin_header(4, 1, 16, 0x01) + "\x01\x02", 0},
        {xbin_header(4, 1, 0, 0x02) + "AaBb", 0},
        {xbin_header(4, 1, 16, 0x02) + std::string(100, 'f'), 0},
        {xbin_header(2, 3, 16, 0) + "AaBbCc", 2},
        {xbin_header(2, 3, 16, 0x04) + "\x01" "AaB", 0},
        {xbin_header(2, 3, 16, 0x04) + "\x01" "AaBb" "\xC5", 1},
    };
    for (const broken& c : cases) {
        text_picture picture = read_as(picture_format::xbin, c.file);
        EXPECT_EQ(picture.rows, c.rows) << c.file.size();
        EXPECT_FALSE(picture.notice.empty()) << c.file.size();
    }
}

// ---- Artworx and iCE Draw.

std::string ega_palette()
{
    // Sixty-four EGA colours of three levels, only entries 20 and 63 set, so the test can see
    // which entries the sixteen text colours come from.
    std::string palette(64 * 3, '\0');
    palette[20 * 3] = 42;  // brown
    palette[20 * 3 + 1] = 21;
    palette[63 * 3 + 2] = 63;
    return palette;
}

TEST(Adf, PaletteThroughTheEgaRegistersFontAndCells)
{
    std::string font(4096, '\x81');
    // A version byte, the 192-byte palette, a 4096-byte font and one cell, 'H' with attribute 'i';
    // the SAUCE after it is not part of the picture.
    std::string file = "\x01" + ega_palette() + font + "Hi" + sauce_of(1, 1);
    text_picture picture = read_as(picture_format::adf, file);
    EXPECT_TRUE(picture.notice.empty());
    ASSERT_EQ(picture.rows, 1);
    // ADF rows are 80 cells wide whatever the cell count.
    EXPECT_EQ(picture.width, 80);
    EXPECT_EQ(row_text(picture, 0), "H");
    EXPECT_EQ(attribute_at(picture, 0, 0), 'i');
    // Colour 6 takes EGA entry 20 and colour 15 entry 63, so the palette is looked up through the
    // EGA registers, not read in order.
    EXPECT_EQ(picture.palette.levels[6][0], 42);
    EXPECT_EQ(picture.palette.levels[6][1], 21);
    EXPECT_EQ(picture.palette.levels[15][2], 63);
    EXPECT_EQ(picture.font.bitmap.size(), 4096u);
    EXPECT_TRUE(picture.ice_colours);
    // A file ending after its palette keeps the palette but reports the missing font; a file of
    // only the version byte is reported too.
    EXPECT_TRUE(read_as(picture_format::adf, "\x01" + ega_palette()).has_palette);
    EXPECT_FALSE(read_as(picture_format::adf, "\x01" + ega_palette()).notice.empty());
    EXPECT_FALSE(read_as(picture_format::adf, "\x01").notice.empty());
}

std::string idf_file(int x2, const std::string& cells)
{
    // Twelve header bytes: the signature, four zero bytes, the byte given as x2, then three zero
    // bytes; the width comes out as x2 + 1 (2 gives 3). The cells end 4096 + 48 bytes before the
    // picture's end, where the font and palette begin.
    std::string header = std::string("\x04" "1.4\0\0\0\0", 8);
    header += static_cast<char>(x2);
    header += std::string("\0\0\0", 3);
    std::string palette(48, '\0');
    palette[47] = 63;
    return header + cells + std::string(4096, '\x18') + palette;
}

TEST(Idf, RunsAndTheWidthFromTheCorners)
{
    // 01h 00h opens a run: a count of which only the low byte counts, then the cell.
    std::string cells = std::string("Aa" "\x01\x00\x03\x01" "Bb" "Cc", 10);
    // Cells: A, a run of three B (03h 01h counts 3), then C; five cells at width 3 give "ABB" and
    // "BC".
    text_picture picture = read_as(picture_format::idf, idf_file(2, cells));
    EXPECT_TRUE(picture.notice.empty()) << picture.notice;
    EXPECT_EQ(picture.width, 3);
    ASSERT_EQ(picture.rows, 2);
    EXPECT_EQ(row_text(picture, 0), "ABB");
    EXPECT_EQ(row_text(picture, 1), "BC");
    EXPECT_EQ(attribute_at(picture, 1, 1), 'c');
    EXPECT_EQ(picture.palette.levels[15][2], 63);
    EXPECT_EQ(picture.font.bitmap[0], 0x18);
    EXPECT_TRUE(picture.ice_colours);
}

TEST(PictureFile, LetterWidthEightForTheFormatsOfEightDotFontsElseSauces)
{
    // One cell is enough for every format, since the letter width depends only on the format and
    // the SAUCE.
    const std::string cells = "Aa";
    const std::string xbin = xbin_header(1, 1, 16, 0x00) + cells;  // no font of its own
    struct Case {
        const char* what;
        picture_format format;
        std::string file;
        int dots;
    } cases[] = {
        {"XBin without a font", picture_format::xbin, xbin, 8},
        {"XBin whose SAUCE asks 9", picture_format::xbin, xbin + sauce_of(6, 0, 0x04), 8},
        {"ADF", picture_format::adf, "\x01" + ega_palette() + std::string(4096, '\x81') + cells, 8},
        {"IDF", picture_format::idf, idf_file(0, cells), 8},
        {"BIN asking 9", picture_format::bin, cells + sauce_of(5, 1, 0x04), 9},
        {"BIN asking 8", picture_format::bin, cells + sauce_of(5, 1, 0x02), 8},
        {"BIN asking nothing", picture_format::bin, cells, 0},
        {"PCBoard asking 8", picture_format::pcboard, "Hi" + sauce_of(1, 4, 0x02), 8},
    };
    // XBin, ADF and IDF give 8 even when SAUCE asks 9 (flags 04h); binary text and PCBoard follow
    // the SAUCE letter spacing, 04h giving 9 and 02h giving 8, and 0 means nothing asked for a
    // width.
    for (const Case& c : cases)
        EXPECT_EQ(read_as(c.format, c.file).dots, c.dots) << c.what;
}

TEST(Idf, BrokenFilesSaySo)
{
    EXPECT_FALSE(read_as(picture_format::idf, "\x04" "1.4").notice.empty());
    // The run is cut after the first byte of its count at the cells' end, before the font, so only
    // the cell before it stays and the notice reports the cut.
    std::string cut_run = std::string("Aa\x01\x00\x05", 5);
    text_picture picture = read_as(picture_format::idf, idf_file(79, cut_run));
    EXPECT_EQ(row_text(picture, 0), "A");
    EXPECT_FALSE(picture.notice.empty());
}

// ---- The text formats.

struct text_case {
    // Expected rows as row_text gives them, trimmed; row and column pick the one cell whose
    // attribute is checked.
    std::string file;
    std::vector<std::string> rows;
    int row;
    int column;
    uint8_t attribute;  // of the cell at (row, column)
};

void check_text_cases(picture_format format, const std::vector<text_case>& cases)
{
    for (const text_case& c : cases) {
        text_picture picture = read_as(format, c.file);
        // The row count is asserted first, so the loop never asks for a row the picture lacks.
        ASSERT_EQ(picture.rows, static_cast<int>(c.rows.size())) << c.file;
        for (size_t row = 0; row < c.rows.size(); ++row)
            EXPECT_EQ(row_text(picture, static_cast<int>(row)), c.rows[row]) << c.file;
        EXPECT_EQ(attribute_at(picture, c.row, c.column), c.attribute) << c.file;
    }
}

TEST(PcBoard, CodesColourClearAndPlace)
{
    // @X and two hex digits, in either case, set the attribute, and a code that does not parse
    // (@XZ1, @X at the end, @POS:x@) stays as text. @CLS@ clears the page and @POS:10@ moves to
    // the tenth column, index 9. 1Ah ends the text. ANSI sequences are read too: 1;31 gives 0Ch,
    // and ESC[2;3H goes to row 2, column 3, counted from 1. The default attribute is 07h.
    check_text_cases(picture_format::pcboard,
                     {
                         {"@X1EAB", {"AB"}, 0, 1, 0x1E},
                         {"@X1eA@X8fB", {"AB"}, 0, 1, 0x8F},
                         {"A@XZ1B", {"A@XZ1B"}, 0, 1, 0x07},
                         {"old\r\ntext@CLS@new", {"new"}, 0, 0, 0x07},
                         {"A@POS:10@B", {"A        B"}, 0, 9, 0x07},
                         {"A@POS:x@", {"A@POS:x@"}, 0, 0, 0x07},
                         {"a\r\nb\x1a" "c", {"a", "b"}, 1, 0, 0x07},
                         {"\x1b[1;31mA\x1b[2;3HB", {"A", "  B"}, 0, 0, 0x0C},
                         {"A@X", {"A@X"}, 0, 0, 0x07},
                     });
}

TEST(Avatar, CommandsRepeatsAndAnsi)
{
    // 16h 01h takes the next byte as the attribute, and 16h 02h adds blink, so 1Fh becomes 9Fh;
    // 19h repeats a character by a count; 16h 08h moves to a row and column counted from 1; 16h
    // 05h moves left, 16h 04h down, and 16h 07h clears to the row's end; 0Ch clears the page and
    // sets 03h; ANSI 44m gives 17h; a repeat cut off at the end is dropped.
    check_text_cases(picture_format::avatar,
                     {
                         {"\x16\x01\x1f" "A", {"A"}, 0, 0, 0x1F},
                         {"\x16\x01\x1f\x16\x02" "A", {"A"}, 0, 0, 0x9F},
                         {"\x19" "x\x04" "y", {"xxxxy"}, 0, 4, 0x07},
                         {"\x16\x08\x02\x03" "A", {"", "  A"}, 1, 2, 0x07},
                         {"AB\x16\x05\x16\x05" "C", {"CB"}, 0, 0, 0x07},
                         {"A\x16\x04" "B", {"A", " B"}, 1, 1, 0x07},
                         {"old\x0c" "A", {"A"}, 0, 0, 0x03},
                         {"AB\x16\x05\x16\x07", {"A"}, 0, 1, 0x07},
                         {"\x1b[44mA\r\nB", {"A", "B"}, 1, 0, 0x17},
                         {"A\x19" "x", {"A"}, 0, 0, 0x07},
                     });
    // A command cut off at the end of the file is reported.
    EXPECT_FALSE(read_as(picture_format::avatar, "A\x16\x01").notice.empty());
}

TEST(Tundra, PlacesAndTrueColoursWithTheNearestOfTheSixteen)
{
    std::string file = "\x18TUNDRA24";
    // After 01h come the row and then the column, four bytes each, most significant first.
    file += std::string("\x01\0\0\0\x01\0\0\0\x02", 9);          // row 1, column 2
    // 06h sends a character with a foreground and a background, four bytes each with the colour in
    // the low three; 02h sends one with a foreground only; a plain byte such as 'B' is written in
    // the colours in force.
    file += std::string("\x06" "A\0\xff\x50\x50\0\0\0\xaa", 10);  // bright red on blue
    file += "B";
    file += std::string("\x02" "C\0\x10\x10\x10", 6);  // near black
    text_picture picture = read_as(picture_format::tundra, file);
    EXPECT_TRUE(picture.notice.empty()) << picture.notice;
    ASSERT_EQ(picture.rows, 2);
    EXPECT_EQ(row_text(picture, 1), "  ABC");
    // Each true colour maps to the nearest of the sixteen: FF5050h to bright red (Ch) and 0000AAh
    // to blue (1), hence 1Ch; C's near-black foreground keeps the blue background, giving 10h.
    EXPECT_EQ(attribute_at(picture, 1, 2), 0x1C);
    EXPECT_EQ(attribute_at(picture, 1, 4), 0x10);
    // true_colours holds a foreground and a background for each cell, matching the two bytes per
    // cell in cells.
    ASSERT_EQ(picture.true_colours.size(), picture.cells.size());
    // Row 1 at the standard width of 80 starts at cell 80; A sits at column 2, and B, checked
    // here, at column 3, still in A's colours.
    size_t cell = 80 + 3;
    EXPECT_EQ(picture.true_colours[cell * 2], 0xFF5050u);
    EXPECT_EQ(picture.true_colours[cell * 2 + 1], 0x0000AAu);
    EXPECT_TRUE(picture.ice_colours);
    // Dropping the last two bytes cuts C's foreground colour short.
    std::string cut = file.substr(0, file.size() - 2);
    EXPECT_FALSE(read_as(picture_format::tundra, cut).notice.empty());
}

TEST(TextFormats, TheCursorCannotTakeThePicturePastItsBound)
{
    // The cell bound divided by the standard width gives the most rows a picture may have; five
    // more newlines take the cursor past it, and the picture then comes out with no rows.
    size_t rows_allowed = MAX_PICTURE_CELLS / STANDARD_PICTURE_WIDTH;
    text_picture picture =
        read_as(picture_format::avatar, std::string(rows_allowed + 5, '\n') + "A");
    EXPECT_EQ(picture.rows, 0);
    EXPECT_FALSE(picture.notice.empty());
    std::string far = "\x1b[9999B";
    // Twelve doublings give 4096 copies of the seven-byte sequence, 28672 bytes, each moving down
    // 9999 rows, far past the bound; the cells must stay within it and the notice must say so.
    for (int jump = 0; jump < 12; ++jump) far += far;
    far += "A";
    text_picture deep = read_as(picture_format::pcboard, far);
    EXPECT_LE(deep.cells.size(), MAX_PICTURE_CELLS * PICTURE_CELL_BYTES);
    EXPECT_FALSE(deep.notice.empty());
}

// ---- The format corpus.

const std::string FORMATS_CORPUS = std::string(BRINDLECAP_CORPUS) + "/../formats/files/";

bool read_corpus_file(const std::string& name, bytes_t& bytes)
{
    // A missing file gives false, since the stream never opens and neither good() nor eof() holds;
    // a file read to its end sets eof and counts as read.
    std::ifstream in(FORMATS_CORPUS + name, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return in.good() || in.eof();
}

text_picture read_corpus_picture(const std::string& name, int columns)
{
    bytes_t bytes;
    // An unreadable or empty file gives an empty picture, whose zero rows the tests take to mean
    // the corpus is absent.
    if (!read_corpus_file(name, bytes) || bytes.empty()) return {};
    picture_file_part part =
        picture_file(bytes.data(), bytes.size(), bytes.data(), bytes.size(), bytes.size(), name);
    // Unlike read_as, this uses the format the chooser picked, so these tests check the choice as
    // well.
    return read_picture(part.format, bytes.data(), static_cast<size_t>(part.picture_bytes),
                        part.sauce, columns);
}

TEST(FormatCorpus, EveryFileReadsWholeAsItsFormat)
{
    struct expected {
        const char* name;
        picture_format format;
        int width;
        int rows;
    } const files[] = {
        {"alove__bs-alove.adf", picture_format::adf, 80, 59},
        {"alove__bs-alove.bin", picture_format::bin, 160, 30},
        {"alove__bs-alove.pcb", picture_format::pcboard, 80, 59},
        {"alove__bs-alove.tnd", picture_format::tundra, 80, 60},
        {"alove__bs-alove.xb", picture_format::xbin, 80, 59},
        {"icy__AK-TORCH.compressed.xb", picture_format::xbin, 80, 320},
        {"icy__AK-TORCH.uncompressed.xb", picture_format::xbin, 80, 320},
        {"icy__AVG-LARA.xb", picture_format::xbin, 80, 214},
        {"icy__Members01.avt", picture_format::avatar, 80, 90},
        {"icy__Members01.pcb", picture_format::pcboard, 80, 90},
        {"icy__gj-icydraw.xb", picture_format::xbin, 80, 25},
        {"icy__om-nouchka2.xb", picture_format::xbin, 205, 138},
        {"icy__parrot2.avt", picture_format::avatar, 80, 23},
        {"icy__welcome.xb", picture_format::xbin, 26, 13},
        {"icy__wild1.avt", picture_format::avatar, 80, 23},
        {"itm__test1.adf", picture_format::adf, 80, 1},
        {"itm__test1.bin", picture_format::bin, 160, 1},
        {"itm__test1.idf", picture_format::idf, 80, 1},
        {"itm__test1.tnd", picture_format::tundra, 80, 1},
        {"itm__test1.xb", picture_format::xbin, 80, 1},
    };
    bytes_t probe;
    // The first file stands for the whole corpus: if it cannot be read, the test is skipped rather
    // than failed.
    if (!read_corpus_file(files[0].name, probe) || probe.empty())
        GTEST_SKIP() << "no format corpus at " << FORMATS_CORPUS;
    for (const expected& file : files) {
        // Without a columns option, binary text takes its width from SAUCE or the default of 160,
        // as the 160-column entries show.
        text_picture picture = read_corpus_picture(file.name, NO_COLUMNS_OPTION);
        EXPECT_EQ(picture.format, file.format) << file.name;
        EXPECT_EQ(picture.width, file.width) << file.name;
        EXPECT_EQ(picture.rows, file.rows) << file.name;
        EXPECT_EQ(picture.notice, "") << file.name;
    }
}

// One picture saved in six formats: each reading has the ANSI reading's
// characters and attributes (blank cells may differ only in their unseen
// foreground). TundraDraw cannot store character 01h, and places its
// last line one row lower.
TEST(FormatCorpus, OnePictureInSixFormatsReadsAlike)
{
    text_picture ansi = read_corpus_picture("alove__bs-alove.ans", NO_COLUMNS_OPTION);
    if (ansi.rows == 0) GTEST_SKIP() << "no format corpus at " << FORMATS_CORPUS;
    ASSERT_EQ(ansi.rows, 59);
    for (const char* name : {"alove__bs-alove.bin", "alove__bs-alove.xb", "alove__bs-alove.adf",
                             "alove__bs-alove.pcb", "alove__bs-alove.tnd"}) {
        // The standard width is forced so that binary text, which would otherwise be 160 wide,
        // lays its cells out in the same rows as the ANSI reading.
        text_picture other = read_corpus_picture(name, STANDARD_PICTURE_WIDTH);
        // The other reading may have more rows but never fewer, since every row of the ANSI
        // reading is compared.
        ASSERT_GE(other.rows, ansi.rows) << name;
        int differing = 0;
        for (int row = 0; row < ansi.rows; ++row)
            for (int column = 0; column < ansi.width; ++column) {
                const uint8_t* a = picture_cell(ansi, row, column);
                const uint8_t* b = picture_cell(other, row, column);
                // Character 0 and a space look alike, so both are compared as a space.
                uint8_t a_glyph = a[0] == 0 ? ' ' : a[0];
                uint8_t b_glyph = b[0] == 0 ? ' ' : b[0];
                bool blank = a_glyph == ' ' && b_glyph == ' ';
                // For two blank cells only the background bits 70h count: 07h and 01h on spaces
                // both mask to 0, while 17h against 07h still differs. Any other pair must match
                // in the full byte.
                uint8_t seen = blank ? 0x70 : 0xFF;
                if (a_glyph != b_glyph || (a[1] & seen) != (b[1] & seen)) ++differing;
            }
        int allowed = other.format == picture_format::tundra ? 4 : 0;
        EXPECT_LE(differing, allowed) << name;
    }
}

}  // namespace
