// Viewing pictures of the scene's other formats: their cells in the page,
// rows as long as the picture's, iCE colours, the whole of a file longer than the
// buffer, and a broken file's notice on the status panel. Pictures taller
// than the page: whole_picture_test.
#include "program/viewer/other_formats.h"
#include "console/host.h"
#include "console/vga.h"
#include "packs/pack_reader.h"
#include "program/options/options.h"
#include "support/pack_writer.h"
#include "support/sauce_block.h"
#include "viewer_fixture.h"

namespace {

using OtherFormats = ViewerTest;

std::string xbin_header(int width, int height, uint8_t flags)
{
    std::string header = "XBIN\x1a";
    for (int value : {width, height}) {
        header += static_cast<char>(value & 0xFF);
        header += static_cast<char>(value >> 8);
    }
    return header + '\x10' + static_cast<char>(flags);
}

// `count` cells, the glyph stepping through the letters, one attribute.
std::string cells(int count, uint8_t attribute)
{
    std::string bytes;
    for (int cell = 0; cell < count; ++cell) {
        bytes += static_cast<char>('A' + cell % 26);
        bytes += static_cast<char>(attribute);
    }
    return bytes;
}

TEST_F(OtherFormats, AnXBinsCellsWithIceColoursAndNoAuthorCode)
{
    // Non-blink (8): bit 7 is a bright background. The last 63 bytes begin
    // with 1Ah yet are cells, not an author code.
    std::string file = xbin_header(3, 40, 0x08) + cells(120, 0x9E);
    file[file.size() - AUTHOR_RECORD_BYTES] = '\x1a';
    folder.write("PIC.XB", file);
    view("PIC.XB", {});
    EXPECT_EQ(screen_text(1, 1, 4), "ABC.") << dump_screen(1, 3);
    EXPECT_EQ(screen_text(1, 2, 3), "DEF");
    EXPECT_EQ(screen_attribute(1, 1), 0x9E);
    EXPECT_FALSE(current_display().blink_enabled);
    EXPECT_EQ(panel_text(10, 8, 2), "40") << "lines: the picture's rows";
    EXPECT_EQ(panel_text(11, 5, 16), "* Not in Ansi *.");
}

TEST_F(OtherFormats, AWideBinLiesInRowsOfItsWidthAndColumnsSetsTheWidth)
{
    sauce_fields bin;
    bin.data_type = 5;
    bin.file_type = 50;  // 100 columns
    folder.write("WIDE.BIN", cells(200, 0x07) + sauce_block(bin));
    view("WIDE.BIN", {});
    const Display display = current_display();
    EXPECT_EQ(display.row_cells, 100) << "the CRT controller's row length";
    EXPECT_EQ(display.character_at(0, 79), 'B') << "column 80 of the first row";
    EXPECT_EQ(display.character_at(1, 0), 'W') << "the second row starts at cell 100";
    EXPECT_EQ(screen_text(21, 2, 1), "W") << "in memory, 100 cells after the first";
    EXPECT_EQ(panel_text(10, 8, 2), "2.");

    program_options.columns = 4;
    folder.write("NARROW.BIN", cells(8, 0x07));
    view("NARROW.BIN", {});
    EXPECT_EQ(screen_text(1, 1, 5), "ABCD.");
    EXPECT_EQ(screen_text(1, 2, 4), "EFGH");
}

TEST_F(OtherFormats, AFileLongerThanTheBufferIsReadWhole)
{
    const int rows = 500;  // 80000 bytes of cells
    folder.write("LONG.XB", xbin_header(80, rows, 0) + cells(80 * rows, 0x1F));
    view("LONG.XB", {});
    EXPECT_EQ(panel_text(10, 8, 3), "500");
    // Row 200 of the page, the picture's row 199: its first cell is cell 15920.
    std::string expected(1, static_cast<char>('A' + 15920 % 26));
    EXPECT_EQ(screen_text(1, PAGE_ROWS, 1), expected);
    EXPECT_EQ(screen_attribute(80, PAGE_ROWS), 0x1F);
}

TEST_F(OtherFormats, ABrokenFileShowsWhatIsSoundAndSaysWhyOnTheStatusPanel)
{
    folder.write("CUT.XB", xbin_header(4, 3, 0) + cells(6, 0x07));
    view("CUT.XB", {});
    EXPECT_EQ(screen_text(1, 1, 4), "ABCD");
    EXPECT_EQ(screen_text(1, 2, 3), "EF.");
    EXPECT_EQ(panel_text(16, 6, 8), "it holds");
    EXPECT_EQ(panel_text(10, 8, 2), "2.");
}

// A file in a pack is read as far as the pack reader keeps it: all of one
// whose first and last bytes meet (an XBin of 80011 bytes), the first 64 KiB
// of a longer one, whose cut the Description field then says.
TEST_F(OtherFormats, APictureInAPackIsReadAsFarAsThePackKeepsIt)
{
    const int rows = 500;
    const std::string long_bin(PACK_ENTRY_HEAD_BYTES + PACK_ENTRY_TAIL_BYTES + 320, '\x07');
    ASSERT_TRUE(write_pack("art.zip", {{"LONG.XB", xbin_header(80, rows, 0) + cells(80 * rows, 0x1F)},
                                       {"LONG.BIN", long_bin}}));
    view("art.zip/LONG.XB", {});
    EXPECT_EQ(panel_text(10, 8, 3), "500");
    EXPECT_EQ(panel_text(16, 6, 2), "..") << "nothing said in the Description field";
    view("art.zip/LONG.BIN", {});
    const std::string cut = "only its first " + std::to_string(PACK_ENTRY_HEAD_BYTES) + " bytes";
    EXPECT_EQ(panel_text(16, 6, static_cast<int>(cut.size())), cut);
    EXPECT_EQ(panel_text(10, 8, 4), std::to_string(PACK_ENTRY_HEAD_BYTES / 320 + 1) + "]")
        << "160 cells a row; a partial last row counts";
}

}  // namespace
