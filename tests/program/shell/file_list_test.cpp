// The frontend's file list: the fields of each row, the highlight bar and
// its keys, the scroll bar, viewing from the list and coming back to it.
#include "program/shell/file_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/vga.h"
#include "formats/author_code.h"
#include "host/headless/headless_host.h"
#include "program/config/config.h"
#include "program/options/options.h"
#include "program/shell/shell.h"
#include "support/sauce_block.h"
#include "support/scratch_folder.h"
#include "support/screen.h"

namespace {

// The list area's rows and the picture's first row, each time a key is read.
struct list_wait {
    std::vector<std::string> rows;  // rows 13-22, columns 3-76
    int chosen_row = -1;            // the list row (0-9) in the bar's colours
    int thumb_row = -1;             // the scroll bar's thumb, 0-9
    std::string top_line;           // row 1, columns 1-14
};

// Snapshots the list area each time the program waits for a key, then hands back the next queued
// key; waits thus holds one entry per key read, taken before that key acts, and the last entry
// shows the screen when the final key was read.
class ListWatchingHost : public HeadlessHost {
public:
    int read_key_byte() override
    {
        list_wait wait;
        for (int i = 0; i < LIST_ROWS; ++i) {
            int row = LIST_TOP_ROW + i;
            wait.rows.push_back(screen_text(LIST_LEFT_COLUMN, row, 74));
            // The bar is found by the attribute of the list's first column alone; chosen_row stays
            // -1 if no row has it, and if several do the last one wins.
            if (screen_attribute(LIST_LEFT_COLUMN, row) == CHOSEN_ATTRIBUTE) wait.chosen_row = i;
            // Likewise the thumb is found by glyph in the scroll bar column, -1 if none shows.
            if (screen_character(LIST_SCROLL_BAR_COLUMN, row) == SCROLL_THUMB_GLYPH)
                wait.thumb_row = i;
        }
        wait.top_line = screen_text(1, 1, 14);
        waits.push_back(wait);
        return HeadlessHost::read_key_byte();
    }
    std::vector<list_wait> waits;
};

// Builds the record the program reads for author, start mode and description: the fields are
// zero-filled, then take truncated copies of the strings, with no terminating zero added.
std::string author_code(const std::string& author, const std::string& description,
                        uint8_t start_mode, uint8_t ansimation)
{
    uint8_t author_field[AUTHOR_RECORD_AUTHOR_BYTES] = {};
    uint8_t description_field[AUTHOR_RECORD_DESCRIPTION_BYTES] = {};
    author.copy(reinterpret_cast<char*>(author_field), sizeof author_field);
    description.copy(reinterpret_cast<char*>(description_field), sizeof description_field);
    uint8_t record[AUTHOR_RECORD_BYTES];
    build_author_record(record, author_field, start_mode, description_field, ansimation);
    // The explicit length keeps every byte of the record, embedded zeros included.
    return std::string(reinterpret_cast<char*>(record), sizeof record);
}

class FileList : public ::testing::Test {
protected:
    // Runs before each test, and is called again by hand in the table test so each case starts
    // from a fresh console, program state and config.
    void SetUp() override
    {
        attach_host(&host);
        reset_console();
        reset_program_state();
        // Cheap, 25 rows, the frontend on.
        folder.write("bc3.cfg", std::string("\x01\x00\x01", 3));
    }

    // Prepends the program's name as argv[0] and ends argv with a null pointer, then queues the
    // keys and runs the main entry under the host; status stays -1 if the lambda never sets it.
    int run(std::vector<std::string> arguments, const std::vector<int>& keys)
    {
        arguments.insert(arguments.begin(), "bc");
        std::vector<char*> argv;
        // argv points into the strings of arguments, which must not change while the main entry
        // runs.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        host.add_keys(keys);
        int status = -1;
        host.run(
            [&] { status = brindlecap_main(static_cast<int>(arguments.size()), argv.data()); });
        return status;
    }

    // Pictures named 00.ans, 01.ans, ...: each shows its name on row 1.
    static std::string picture_name(int i)
    {
        // Two-digit names keep name order equal to number order, e.g. 9 gives 09.ans, which sorts
        // before 10.ans.
        return (i < 10 ? "0" : "") + std::to_string(i) + ".ans";
    }
    void write_pictures(int count)
    {
        for (int i = 0; i < count; ++i)
            folder.write(picture_name(i), "picture " + picture_name(i) + "\r\n");
    }

    ListWatchingHost host;
    ScratchFolder folder;
};

// An extended key arrives as two bytes, KEY_EXTENDED and then the scan code, so it costs two key
// reads.
std::vector<int> extended(int scan_code) { return {KEY_EXTENDED, scan_code}; }

std::vector<int> keys_of(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> keys;
    for (const std::vector<int>& part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

// A list row as it should read: each field padded to the next column.
std::string row(const std::string& name, const std::string& mode, const std::string& animation,
                const std::string& kib, const std::string& author, const std::string& description)
{
    auto field = [](const std::string& text, int from, int to) {
        // Pads text with spaces to the width to - from; e.g. "a.ans" from column 3 to 16 gets 8
        // spaces for 13 cells, so text must fit that width.
        return text + std::string(static_cast<size_t>(to - from) - text.size(), ' ');
    };
    return field(name, FILENAME_COLUMN, MODE_COLUMN) + field(mode, MODE_COLUMN, ANIMATION_COLUMN) +
           field(animation, ANIMATION_COLUMN, SIZE_COLUMN) +
           field(kib, SIZE_COLUMN, AUTHOR_COLUMN) +
           field(author, AUTHOR_COLUMN, DESCRIPTION_COLUMN) +
           field(description, DESCRIPTION_COLUMN, LIST_RIGHT_COLUMN + 1);
}

TEST_F(FileList, EachRowHoldsItsFieldsUnderTheHeadings)
{
    // Sizes round up to whole K: d.ans at 1025 bytes shows 2, and even a one-byte file shows 1.
    folder.write("a.ans", std::string(3000, 'x') + author_code("Ann Artist", "A tall one", 1, 0));
    folder.write("b.ans", "short" + author_code("Bo", "Moving", 0, 1));
    sauce_fields sauce;
    sauce.title = "Sauce Title";
    sauce.author = "Sauce Author";
    folder.write("c.ans", "picture" + sauce_block(sauce));
    folder.write("d.ans", std::string(1025, 'x'));
    folder.write("long_name_of_a_picture.ans", "x");
    folder.write("e.ans", "x" + author_code("An author whose name is long", "", 0, 0));
    // Esc at the first read ends the run, so there is exactly one snapshot.
    ASSERT_EQ(run({"*.ans"}, {KEY_ESC}), 0);
    ASSERT_EQ(host.waits.size(), 1u);
    // Filename 3, Md 16, An 19, K 22, Author 26, Description 47.
    const std::vector<std::string> expected = {
        row("a.ans", "50", "", "3", "Ann Artist", "A tall one"),
        row("b.ans", "25", "Y", "1", "Bo", "Moving"),
        row("c.ans", "", "", "1", "Sauce Author", "Sauce Title"),
        row("d.ans", "", "", "2", "", ""),
        row("e.ans", "25", "", "1", "An author whose name ", ""),
        row("long~ture.ans", "", "", "1", "", ""),
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(host.waits[0].rows[i], expected[i]);
    EXPECT_EQ(host.waits[0].rows[6], std::string(74, ' '));
    EXPECT_EQ(host.waits[0].chosen_row, 0);
}

TEST_F(FileList, TheBarMovesWithTheKeysAndTheListScrollsUnderIt)
{
    write_pictures(25);
    // With 25 pictures and 10 rows the top row ranges over 00-15; the expected thumb rows agree
    // with the chosen index times 9 / 24, rounded down: 10 gives 3, 20 gives 7, 14 gives 5, 24
    // gives 9.
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::string first_row;  // the name on the list's top row
        int chosen_row;
        int thumb_row;
    } cases[] = {
        {"Down", extended(SCAN_DOWN), "00.ans", 1, 0},
        {"Up at the top", extended(SCAN_UP), "00.ans", 0, 0},
        {"PgDn", extended(SCAN_PGDN), "01.ans", 9, 3},
        {"PgDn twice", keys_of({extended(SCAN_PGDN), extended(SCAN_PGDN)}), "11.ans", 9, 7},
        {"End", extended(SCAN_END), "15.ans", 9, 9},
        {"End, PgUp", keys_of({extended(SCAN_END), extended(SCAN_PGUP)}), "14.ans", 0, 5},
        {"End, Home", keys_of({extended(SCAN_END), extended(SCAN_HOME)}), "00.ans", 0, 0},
        {"End, Down stays", keys_of({extended(SCAN_END), extended(SCAN_DOWN)}), "15.ans", 9, 9},
    };
    for (const Case& c : cases) {
        SetUp();
        // SetUp does not touch waits, so it is cleared by hand to keep one case's snapshots from
        // the next.
        host.waits.clear();
        run({"*.ans"}, keys_of({c.keys, {KEY_ESC}}));
        ASSERT_FALSE(host.waits.empty());
        const list_wait& last = host.waits.back();
        EXPECT_EQ(last.rows[0].substr(0, 6), c.first_row) << c.name;
        EXPECT_EQ(last.chosen_row, c.chosen_row) << c.name;
        EXPECT_EQ(last.thumb_row, c.thumb_row) << c.name;
    }
}

TEST_F(FileList, ALetterJumpsToTheNextNameStartingWithIt)
{
    for (const char* name : {"apple.ans", "bee.ans", "bird.ans", "cat.ans"})
        folder.write(name, "x");
    // Snapshots come before each key: apple at first, bee after b, bird after B, bee again after b
    // wraps round, and z matches nothing, so the bar stays.
    run({"*.ans"}, {'b', 'B', 'b', 'z', KEY_ESC});
    ASSERT_EQ(host.waits.size(), 5u);
    std::vector<int> chosen;
    for (const list_wait& wait : host.waits) chosen.push_back(wait.chosen_row);
    EXPECT_EQ(chosen, (std::vector<int>{0, 1, 2, 1, 1})) << "in either case, round to the first";
}

TEST_F(FileList, EnterViewsTheChosenPictureAndTheListComesBackAsItWas)
{
    write_pictures(12);
    // PgDn and Down: the 12th picture, on the list's last row.
    int status = run({"*.ans"}, keys_of({extended(SCAN_PGDN),
                                         extended(SCAN_DOWN),
                                         {KEY_ENTER},
                                         {KEY_ESC},
                                         {KEY_ENTER},
                                         {KEY_ENTER},
                                         {KEY_ESC}}));
    EXPECT_EQ(status, 0);
    // Two key reads for each extended key.
    ASSERT_EQ(host.waits.size(), 9u);
    EXPECT_EQ(host.waits[5].top_line, "picture 11.ans") << "the viewer shows the chosen one";
    EXPECT_EQ(host.waits[6].chosen_row, 9) << "Esc in the viewer comes back to the list";
    EXPECT_EQ(host.waits[6].rows[9].substr(0, 6), "11.ans");
    EXPECT_EQ(host.waits[7].top_line, "picture 11.ans");
    EXPECT_EQ(host.waits[8].rows[9].substr(0, 6), "11.ans") << "and so does Enter";
    EXPECT_EQ(host.waits[8].chosen_row, 9);
}

TEST_F(FileList, InPreviewModeEnterStartsASlideshowThatComesBackToTheList)
{
    write_pictures(5);
    program_options.preview = true;
    // Down: the slideshow starts at the second picture, two seconds each;
    // Esc at 7 s, in the fifth, brings the list back on that one.
    host.add_keys(keys_of({extended(SCAN_DOWN), {KEY_ENTER}}));
    // Times are in microseconds, so 7000000 is the 7 s of the comment above; with two seconds
    // each, 01 shows from 0 s, 02 from 2, 03 from 4 and 04 from 6.
    host.add_keys_at(7000000, {KEY_ESC});
    // The second Esc, a second later, leaves the list and ends the run.
    host.add_keys_at(8000000, {KEY_ESC});
    host.run([&] {
        char* argv[] = {const_cast<char*>("bc"), const_cast<char*>("*.ans"), nullptr};
        brindlecap_main(2, argv);
    });
    ASSERT_FALSE(host.waits.empty());
    EXPECT_EQ(host.waits.back().chosen_row, 4);
    EXPECT_EQ(host.waits.back().rows[4].substr(0, 6), "04.ans");
}

TEST_F(FileList, FoldersAndSpecificationsInWalkOrderAndOptionsTurnItOn)
{
    folder.write("bc3.cfg", std::string("\x01\x00\x00", 3));  // the frontend off
    mkdir("art", 0755);
    folder.write("art/b.ans", "x");
    folder.write("art/a.ans", "x");
    folder.write("z.ans", "x");
    program_options.list = true;
    // The explicit file comes first, then the folder's files in name order, though b.ans was
    // written first.
    run({"z.ans", "art"}, {KEY_ESC});
    ASSERT_EQ(host.waits.size(), 1u);
    EXPECT_EQ(host.waits[0].rows[0].substr(0, 5), "z.ans");
    EXPECT_EQ(host.waits[0].rows[1].substr(0, 5), "a.ans");
    EXPECT_EQ(host.waits[0].rows[2].substr(0, 5), "b.ans");
}

TEST_F(FileList, NothingMatchedSaysSoInTheListArea)
{
    // Exit status 1; the message waits for one key before the run ends, and the closing message
    // quotes the specification.
    EXPECT_EQ(run({"*.none"}, {'x'}), 1);
    ASSERT_EQ(host.waits.size(), 1u);
    EXPECT_EQ(host.waits[0].rows[0].substr(0, 16), "No file matches.");
    EXPECT_STREQ(closing_message(), "No file matches \"*.none\".\n");
}

TEST_F(FileList, OnlyTheRowsOnTheScreenAreRead)
{
    write_pictures(30);
    // The list as the shell's walk hands it over: the paths alone.
    std::vector<list_entry> list(30);
    for (size_t i = 0; i < list.size(); ++i) list[i].path = picture_name(static_cast<int>(i));
    host.add_keys(keys_of({extended(SCAN_END), {KEY_ESC}}));
    // Called directly, bypassing the main entry, with only paths set, so fields_read shows which
    // entries were filled.
    host.run([&] { show_file_list(list); });
    ASSERT_EQ(list.size(), 30u);
    int read = 0;
    for (const list_entry& entry : list) read += entry.fields_read ? 1 : 0;
    // The first screen shows 0-9 and End shows 20-29; 10-19 are never on screen.
    EXPECT_EQ(read, 20) << "the first screenful and the last";
    EXPECT_FALSE(list[15].fields_read);
}

}  // namespace
