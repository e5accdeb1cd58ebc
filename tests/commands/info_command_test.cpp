// brindlecap --info run as a user would, without a terminal: what it prints
// for made-up files and for the whole corpus, and its status.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/author_code.h"
#include "packs/pack_reader.h"
#include "support/sauce_block.h"
#include "support/pack_writer.h"
#include "support/scratch_folder.h"

namespace {

// What one run of the program left behind: its two output streams, read back from files, and its
// exit status, which stays -1 when the program did not exit normally.
struct info_run {
    std::string out;
    std::string err;
    int status = -1;
};

// Quotes for the shell by wrapping the text in single quotes and turning each quote inside into
// '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'; names with line ends or spaces
// then reach the program as one word.
std::string quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string file_content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// In a session of its own, so that there is no terminal it could open.
// `run_options`: the command line's words before --info.
info_run run_info(const ScratchFolder& folder, const std::string& arguments,
                  const std::string& run_options = "")
{
    // setsid gives the run a session with no controlling terminal, and standard input comes from
    // /dev/null, so the program can only take its no-terminal path; out and err land in the
    // scratch folder, which is also its working folder.
    std::string command = "cd " + quoted(folder.path()) + " && setsid " +
                          quoted(BRINDLECAP_BINARY) + " " + run_options + " --info " + arguments +
                          " > out 2> err < /dev/null";
    info_run run;
    int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = file_content(folder.path() + "/out");
    run.err = file_content(folder.path() + "/err");
    return run;
}

// Both fields start zero-filled and copy writes no terminator, so a shorter text is padded with
// zeros and a longer one is cut to the field's size. The 1 and 0 passed on come out as "code start
// rows: 50" and "code ansimation: no" in the expected output.
std::string author_record(const std::string& author, const std::string& description)
{
    uint8_t author_field[AUTHOR_RECORD_AUTHOR_BYTES] = {};
    uint8_t description_field[AUTHOR_RECORD_DESCRIPTION_BYTES] = {};
    author.copy(reinterpret_cast<char*>(author_field), sizeof author_field);
    description.copy(reinterpret_cast<char*>(description_field), sizeof description_field);
    uint8_t record[AUTHOR_RECORD_BYTES];
    build_author_record(record, author_field, 1, description_field, 0);
    return std::string(reinterpret_cast<char*>(record), sizeof record);
}

// Counts every place `part` starts; the search resumes one byte past each hit, so overlapping
// matches count too.
size_t count(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// One missing file among three makes the status 1, yet the files on either side are still printed,
// and the error names it on standard error alone.
TEST(InfoCommand, FieldsOfEachFileAndAnErrorForOneThatCannotBeRead)
{
    ScratchFolder folder;
    sauce_fields fields;
    fields.title =
        "\x1b]2;owned\x07\x84"
        "ber";
    // Flags 3 is expected to read as both ice colours on and 8-pixel letter spacing.
    fields.flags = 0x03;
    fields.comments = {"made with care",
                       "\x9b"
                       "1m"};
    folder.write("art.ans", "hi\r\n" + author_record("Ann", "Quay") + sauce_block(fields));
    folder.write("plain.ans", "hi\r\n");
    info_run run = run_info(folder, "art.ans missing.ans plain.ans");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "brindlecap: cannot read \"missing.ans\": No such file or directory\n");
    // Fields this test does not set (group, date, types) come out as sauce_block writes them; a
    // control byte in a field is printed as an escape such as \x1B, not sent raw.
    EXPECT_EQ(run.out,
              "file: art.ans\n"
              "size: 329\n"
              "format: ANSI\n"
              "cells: 80x1\n"
              "own palette: no\n"
              "own font: no\n"
              "lines: 1\n"
              "modern lines: 1\n"
              "sauce: yes\n"
              "title: \\x1B]2;owned\\x07\xc3\xa4"
              "ber\n"
              "author: Ann\n"
              "group: Crew\n"
              "date: 1996-04-12\n"
              "data type: 1\n"
              "file type: 1\n"
              "type info: 80 25 0 0\n"
              "flags: 3\n"
              "ice colours: yes\n"
              "letter spacing: 8 pixels\n"
              "aspect ratio: legacy\n"
              "font: IBM VGA\n"
              "comments: 2\n"
              "comment: made with care\n"
              "comment: \xc2\xa2"
              "1m\n"
              "author code: yes\n"
              "code author: Ann\n"
              "code description: Quay\n"
              "code start rows: 50\n"
              "code ansimation: no\n"
              "\n"
              "file: plain.ans\n"
              "size: 4\n"
              "format: ANSI\n"
              "cells: 80x1\n"
              "own palette: no\n"
              "own font: no\n"
              "lines: 1\n"
              "modern lines: 1\n"
              "sauce: no\n"
              "author code: no\n");
}

// The file is named own.xb because its header asks for a palette and a font.
TEST(InfoCommand, TheFormatItsSizeInCellsAndWhatItCarries)
{
    ScratchFolder folder;
    // XBin, 3 x 2 cells, a palette and a font of 8 lines; then one whose
    // header claims a third row its cells do not hold.
    std::string header = std::string("XBIN\x1a\x03\x00\x02\x00\x08\x03", 11);
    std::string own = std::string(48, '\0') + std::string(256 * 8, '\0');
    // Its size is 2119: an 11-byte header, 48 palette bytes, 256 glyphs of 8 lines (2048) and 12
    // cell bytes.
    folder.write("own.xb", header + own + "AaBbCcDdEeFf");
    std::string claims_more = std::string("XBIN\x1a\x03\x00\x03\x00\x10\x00", 11);
    // The 12 cell bytes fill 6 cells, two rows of three, against the three rows the header claims,
    // which makes the expected notice.
    folder.write("short.xb", claims_more + "AaBbCcDdEeFf");
    sauce_fields wide;
    wide.data_type = 5;  // binary text, 2 x 2 columns wide
    wide.file_type = 2;
    // SAUCE's file type for binary text is half the width, so 2 means 4 columns, and the 8 bytes
    // (4 cells) make the one row expected below.
    folder.write("wide.txt", "AaBbCcDd" + sauce_block(wide));
    info_run run = run_info(folder, "own.xb short.xb wide.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("file: own.xb\nsize: 2119\nformat: XBin\ncells: 3x2\n"
                           "own palette: yes\nown font: yes\nlines: 2\nmodern lines: 2\nsauce: no\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("format: XBin\ncells: 3x2\nown palette: no\nown font: no\n"
                           "notice: it holds 2 of the 3 rows its header claims\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("format: BIN\ncells: 4x1\n"), std::string::npos) << run.out;
    // The run's --columns overrules SAUCE's width.
    run = run_info(folder, "wide.txt", "--columns 2");
    // With --columns 2 the same 8 bytes give two rows of two cells.
    EXPECT_NE(run.out.find("format: BIN\ncells: 2x2\n"), std::string::npos) << run.out;
}

TEST(InfoCommand, LineCountsOfBothReadings)
{
    // 20000 rows of five bytes: the exact reading stops at 64000 bytes, the
    // modern one counts them all; a SAUCE block after them counts for neither.
    ScratchFolder folder;
    std::string rows;
    // 20000 rows of five bytes make 100000 bytes; the exact reading keeps 64000 of them, 64000 / 5
    // = 12800 lines.
    for (int row = 0; row < 20000; ++row) rows += "row\r\n";
    folder.write("long.ans", rows + sauce_block(sauce_fields{}));
    info_run run = run_info(folder, "long.ans");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\nlines: 12800\nmodern lines: 20000\n"), std::string::npos) << run.out;
}

// A name and fields holding line ends and other controls: each stays on
// its one line with the controls shown escaped, so that no file can forge a
// "key: value" line of its own, on standard output or in the error line.
TEST(InfoCommand, NamesAndFieldsWithLineEndsStayOnTheirLines)
{
    ScratchFolder folder;
    // A file name holding line ends that would look like output lines if printed raw.
    const std::string forged = "x\nsauce: yes\ntitle: FORGED\n.ans";
    sauce_fields fields;
    fields.title = "A\r\ntitle: FORGED";
    fields.author = "Ann\x7f\t";
    folder.write(forged, "hi\r\n" + author_record("Ann\nx", "Quay\r") + sauce_block(fields));
    // The second name does not exist, so its error line must escape the line end as well.
    info_run run = run_info(folder, quoted(forged) + " " + quoted("gone\nfile: FORGED"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "brindlecap: cannot read \"gone\\nfile: FORGED\": No such file or directory\n");
    for (const char* line :
         {"file: x\\nsauce: yes\\ntitle: FORGED\\n.ans\n", "\ntitle: A\\r\\ntitle: FORGED\n",
          "\nauthor: Ann\\x7F\\t\n", "\ncode author: Ann\\nx\n", "\ncode description: Quay\\r\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    // Each key must appear just once; the leading "\n" lets the first line of the output count
    // too.
    for (const char* key : {"\nsauce: ", "\ntitle: ", "\nfile: "})
        EXPECT_EQ(count("\n" + run.out, key), 1u) << key << "\n" << run.out;
}

// No file after --info is a command-line mistake: status 2 and nothing on standard output.
TEST(InfoCommand, NoFileIsAMistake)
{
    ScratchFolder folder;
    info_run run = run_info(folder, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--info needs a file"), std::string::npos) << run.err;
}

TEST(InfoCommand, TheWholeCorpus)
{
    size_t files = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(BRINDLECAP_CORPUS, error))
        files += entry.is_regular_file() ? 1 : 0;
    // With no corpus the test is skipped, not failed.
    if (files == 0) GTEST_SKIP() << "no corpus at " << BRINDLECAP_CORPUS;
    ScratchFolder folder;
    info_run run = run_info(folder, quoted(BRINDLECAP_CORPUS) + "/*");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Every file's block after the first starts with a newline, hence the one added.
    EXPECT_EQ(count(run.out, "\nfile: ") + 1, files);
    // These totals are fixed facts of that corpus, not rules of the program.
    EXPECT_EQ(count(run.out, "\nsauce: yes\n"), 59u) << "as the corpus's list says";
    EXPECT_EQ(count(run.out, "\nice colours: yes\n"), 32u);
}

TEST(InfoCommand, TheWholeFormatCorpus)
{
    const std::string corpus = std::string(BRINDLECAP_CORPUS) + "/../formats/files";
    std::error_code error;
    if (!std::filesystem::exists(corpus, error)) GTEST_SKIP() << "no format corpus at " << corpus;
    ScratchFolder folder;
    info_run run = run_info(folder, quoted(corpus) + "/*");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(count(run.out, "\nformat: ANSI\n"), 1u) << run.out;
    EXPECT_EQ(count(run.out, "\nformat: XBin\n"), 8u);
    // Nine files with their own font in the format corpus, as the message counts them.
    EXPECT_EQ(count(run.out, "\nown font: yes\n"), 9u) << "six XBins, two Artworx, one iCE Draw";
    EXPECT_EQ(count(run.out, "\nnotice: "), 0u);
}

// The other formats in a pack: chosen by the file's name in it, read as far
// as the pack reader keeps a file, and said to be cut past that.
TEST(InfoCommand, OtherFormatsInAPack)
{
    ScratchFolder folder;
    std::string xbin = std::string("XBIN\x1a\x03\x00\x02\x00\x10\x00", 11) + "AaBbCcDdEeFf";
    // Longer than a pack entry's head by ten 320-byte rows, so only the head is read and the
    // notice is expected.
    const std::string long_bin(PACK_ENTRY_HEAD_BYTES + 320 * 10, '\x07');
    ASSERT_TRUE(write_pack("art.zip", {{"pic.xb", xbin}, {"long.bin", long_bin}}));
    info_run run = run_info(folder, "art.zip");
    EXPECT_EQ(run.status, 0) << run.err;
    // 160 cells a row, 320 bytes; a partial last row counts.
    const std::string kept_rows = std::to_string((PACK_ENTRY_HEAD_BYTES + 319) / 320);
    EXPECT_NE(run.out.find("file: art.zip:long.bin\nsize: " + std::to_string(long_bin.size()) +
                           "\nformat: BIN\ncells: 160x" + kept_rows +
                           "\nown palette: no\nown font: no\nnotice: only its first " +
                           std::to_string(PACK_ENTRY_HEAD_BYTES) + " bytes were read\nlines: " +
                           kept_rows + "\nmodern lines: " + kept_rows + "\n"),
              std::string::npos)
        << run.out;
    // A pack entry is named "pack:NAME"; 23 bytes are the 11-byte header and 12 cell bytes.
    EXPECT_NE(run.out.find("file: art.zip:pic.xb\nsize: 23\nformat: XBin\ncells: 3x2\n"
                           "own palette: no\nown font: no\nlines: 2\nmodern lines: 2\n"
                           "sauce: no\nauthor code: no\n"),
              std::string::npos)
        << run.out;
}

// A pack is printed file by file in name order, each named "pack:NAME";
// an encrypted file and a pack that cannot be read are a line each.
TEST(InfoCommand, APackIsPrintedFileByFile)
{
    ScratchFolder folder;
    // Entries are printed in name order, so sub/a.ans comes before z.ans. z.ans is 67 bytes:
    // "hi\r\n" and the 63-byte author record. "plain" has no line end, hence 0 lines.
    ASSERT_TRUE(write_pack("art.zip", {{"z.ans", "hi\r\n" + author_record("Ann", "Quay")},
                                       {"sub/a.ans", "plain"}}));
    ASSERT_TRUE(write_pack("secret.zip", {{"s.ans", "hidden"}}, "encryption=zipcrypt"));
    // A file named as a 7z pack whose content is cut short, so it cannot be read.
    folder.write("broken.7z", "7z\xbc\xaf\x27\x1c cut short");
    info_run run = run_info(folder, "art.zip secret.zip broken.7z");
    // Two of the three inputs fail, so the status is 1 while art.zip is still printed whole.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "file: art.zip:sub/a.ans\n"
              "size: 5\n"
              "format: ANSI\n"
              "cells: 80x1\n"
              "own palette: no\n"
              "own font: no\n"
              "lines: 0\n"
              "modern lines: 0\n"
              "sauce: no\n"
              "author code: no\n"
              "\n"
              "file: art.zip:z.ans\n"
              "size: 67\n"
              "format: ANSI\n"
              "cells: 80x1\n"
              "own palette: no\n"
              "own font: no\n"
              "lines: 1\n"
              "modern lines: 1\n"
              "sauce: no\n"
              "author code: yes\n"
              "code author: Ann\n"
              "code description: Quay\n"
              "code start rows: 50\n"
              "code ansimation: no\n");
    std::string expected_start = "brindlecap: cannot read \"secret.zip:s.ans\": an encrypted entry\n"
                                 "brindlecap: cannot read \"broken.7z\": ";
    // Only the start of the second error is pinned; its reason is left to the pack reader. The
    // count of two newlines holds it to one line per failure.
    EXPECT_EQ(run.err.substr(0, expected_start.size()), expected_start) << run.err;
    EXPECT_EQ(count(run.err, "\n"), 2u) << run.err;
}

}  // namespace

namespace {

TEST(InfoCommand, AFontNotToBeHadIsSaidToBeShownInTheVgasOwn)
{
    ScratchFolder folder;
    // Each font name is padded with zeros to 22 bytes and written over the last 22 bytes of the
    // SAUCE block, where the font name sits.
    for (const char* font : {"Amiga Topaz 1", "IBM VGA 437", "IBM EGA43"}) {
        std::string block = sauce_block(sauce_fields{});
        std::string name(22, '\0');
        name.replace(0, std::strlen(font), font);
        block.replace(block.size() - 22, 22, name);
        folder.write("art.ans", "hi" + block);
        info_run run = run_info(folder, "art.ans");
        // Only the Amiga font is expected to get the line saying IBM VGA is shown instead; the
        // other two must not.
        bool stand_in = std::strcmp(font, "Amiga Topaz 1") == 0;
        EXPECT_EQ(run.out.find("font shown: IBM VGA, as this font is not to be had\n") !=
                      std::string::npos,
                  stand_in)
            << font << "\n"
            << run.out;
    }
}

}  // namespace
