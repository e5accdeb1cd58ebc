// The add-author dialogue: answers typed in, then the bytes of the picture
// file, the screen, and how the command ended.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "formats/author_code.h"
#include "formats/sauce.h"
#include "host/headless/headless_host.h"
#include "program/author/author.h"
#include "program/viewer/viewer_state.h"
#include "support/pack_writer.h"
#include "support/sauce_block.h"
#include "support/scratch_folder.h"
#include "support/screen.h"

namespace {

constexpr size_t TEXT_FIELD_BYTES = 30;
constexpr int ENTER = KEY_ENTER;
constexpr char PICTURE[] = "\x1b[1;31mHello\x1b[0m\r\n";

struct adder_run {
    HeadlessOutcome outcome;
    int status = -1;  // what add_author_code returned, when it did
    size_t keys_left = 0;
};

// The dialogue from a blank screen with the console cursor in the top left.
adder_run run_adder(const std::string& file_name, const std::vector<int>& keys)
{
    reset_console();
    HeadlessHost host(keys);
    adder_run run;
    run.outcome = host.run([&] { run.status = add_author_code(file_name.c_str()); });
    run.keys_left = host.keys_left();
    return run;
}

std::vector<int> typed(const std::string& text)
{
    return std::vector<int>(text.begin(), text.end());
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The keys of a whole dialogue: author, start-mode key(s), description,
// ansimation key(s).
std::vector<int> answers(const std::string& author, const std::vector<int>& start_keys,
                         const std::string& description, const std::vector<int>& ansimation_keys)
{
    return typed(author) + std::vector<int>{ENTER} + start_keys + typed(description) +
           std::vector<int>{ENTER} + ansimation_keys;
}

// A text field as it lands in the file: the text, then zeros.
std::string field(const std::string& text)
{
    return text + std::string(TEXT_FIELD_BYTES - text.size(), '\0');
}

std::string record(const std::string& author, char start_mode, const std::string& description,
                   char ansimation)
{
    return "\x1a" + field(author) + start_mode + field(description) + ansimation;
}

struct answers_case {
    const char* name;
    std::vector<int> keys;
    std::string record;
    size_t keys_left;
};

sauce_fields with_comments(std::vector<std::string> lines, bool end_of_file = true)
{
    sauce_fields fields;
    fields.comments = std::move(lines);
    fields.end_of_file = end_of_file;
    return fields;
}

const struct {
    const char* name;
    std::string block;
    size_t comments;
} SAUCE_SHAPES[] = {
    {"1Ah, comments and record", sauce_block(with_comments({"a", "b"})), 2},
    {"record alone", sauce_record_bytes({}), 0},
    {"comments without 1Ah", sauce_block(with_comments({"x"}, false)), 1},
};

const std::string THIRTY = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";

const answers_case ANSWERS_CASES[] = {
    {"5 and y", answers("Ann", {'5'}, "Dawn", {'y'}), record("Ann", 1, "Dawn", 1), 0},
    {"2 and Y", answers("Ann", {'2'}, "Dawn", {'Y'}), record("Ann", 0, "Dawn", 1), 0},
    {"0 and n", answers("Ann", {'0'}, "Dawn", {'n'}), record("Ann", 0, "Dawn", 0), 0},
    {"Enter and N", answers("Ann", {ENTER}, "Dawn", {'N'}), record("Ann", 0, "Dawn", 0), 0},
    {"letter and Enter", answers("Ann", {'x'}, "Dawn", {ENTER}), record("Ann", 0, "Dawn", 0), 0},
    // The scan code of an extended key at the last question is never read.
    {"extended key at the last question", answers("Ann", {'5'}, "Dawn", {KEY_EXTENDED, SCAN_UP}),
     record("Ann", 1, "Dawn", 0), 1},
    {"Enter at once in both fields", answers("", {'5'}, "", {'y'}), record("", 1, "", 1), 0},
    {"30 characters fill the field", answers(THIRTY, {'5'}, "x", {'y'}), record(THIRTY, 1, "x", 1),
     0},
    {"a 31st character is ignored", answers(THIRTY + "9", {'5'}, THIRTY + "9", {'y'}),
     record(THIRTY, 1, THIRTY, 1), 0},
    // F1's scan code stays for the description field, which shows it as ';'.
    {"F1 at the start-mode question", answers("Ann", {KEY_EXTENDED, SCAN_F1}, "x", {'y'}),
     record("Ann", 0, ";x", 1), 0},
    // Neither the rest of a longer author nor text taken back reaches the file.
    {"short description after a long author", answers("A much longer name", {'5'}, "ab", {'y'}),
     record("A much longer name", 1, "ab", 1), 0},
    {"text taken back",
     typed("abcdef") + std::vector<int>{KEY_BACKSPACE, KEY_BACKSPACE, ENTER, '5'} + typed("xyz") +
         std::vector<int>{KEY_CTRL_X} + typed("q") + std::vector<int>{ENTER, 'y'},
     record("abcd", 1, "q", 1), 0},
};

TEST(AddAuthor, AnswersBecomeTheRecord)
{
    for (const answers_case& c : ANSWERS_CASES) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        folder.write("new.ans", "");
        adder_run run = run_adder("new.ans", c.keys);
        ASSERT_FALSE(run.outcome.exited);
        ASSERT_FALSE(run.outcome.script_ended);
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(c.keys_left, run.keys_left);
        // The empty file holds the record alone.
        EXPECT_EQ(c.record, folder.read("new.ans"));
    }
}

TEST(AddAuthor, AppendsAfterWhatTheFileHolds)
{
    ScratchFolder folder;
    folder.write("pic.ans", PICTURE);
    ASSERT_EQ(0, run_adder("pic.ans", answers("Ann", {'5'}, "Dawn", {'y'})).status);
    ASSERT_EQ(0, run_adder("pic.ans", answers("Bo", {'2'}, "Dusk", {'n'})).status);
    EXPECT_EQ(PICTURE + record("Ann", 1, "Dawn", 1) + record("Bo", 0, "Dusk", 0),
              folder.read("pic.ans"));
}

TEST(AddAuthor, DialogueOnTheScreen)
{
    ScratchFolder folder;
    folder.write("new.ans", PICTURE);
    adder_run run = run_adder("new.ans", answers("Ann", {'5'}, "Dawn", {'y'}));
    ASSERT_EQ(0, run.status);
    std::string screen = dump_screen(1, 7);

    // Cells never written stay NUL, shown as '.'.
    EXPECT_EQ("Brindlecap 3.0 Author Code Adder.", screen_text(1, 1, 33)) << screen;
    EXPECT_EQ("Enter author of ansi:Ann .", screen_text(1, 2, 26)) << screen;
    EXPECT_EQ("Start up in 5>0 or 2>5 lines? .", screen_text(1, 3, 31)) << screen;
    EXPECT_EQ(" .", screen_text(1, 4, 2)) << screen;
    EXPECT_EQ("Enter a description: Dawn .", screen_text(1, 5, 27)) << screen;
    EXPECT_EQ("Is this an ansimation ?Author code has been added to the ansi..",
              screen_text(1, 6, 63))
        << screen;
    // The prompts and the text typed in light grey; the last question and the
    // message in brown, where the blank that wiped the block is brown too.
    const struct {
        int column, row;
        uint8_t attribute;
    } attributes[] = {{1, 1, 7},  {1, 2, 7},  {22, 2, 7}, {25, 2, 7}, {1, 3, 7},
                      {22, 5, 7}, {26, 5, 6}, {1, 6, 6},  {24, 6, 6}, {62, 6, 6}};
    for (const auto& a : attributes) {
        EXPECT_EQ(a.attribute, screen_attribute(a.column, a.row))
            << "column " << a.column << " row " << a.row << screen;
    }
    EXPECT_EQ(63, cursor_column());
    EXPECT_EQ(6, cursor_row());
}

// While a field is being typed its block cursor stands in green after the
// text, in column 22, right after the prompt.
TEST(AddAuthor, FieldsBeginAfterTheirPrompts)
{
    ScratchFolder folder;
    folder.write("new.ans", PICTURE);
    adder_run run = run_adder("new.ans", typed("Ann") + std::vector<int>{ENTER, '5'} + typed("Da"));
    ASSERT_TRUE(run.outcome.script_ended);
    EXPECT_EQ("Enter a description: Da", screen_text(1, 5, 23)) << dump_screen(1, 6);
    EXPECT_EQ(219, screen_character(24, 5));
    EXPECT_EQ(2, screen_attribute(24, 5));
}

// A dialogue cut short writes nothing: no torn record at the end of a
// picture.
TEST(AddAuthor, DialogueCutShortLeavesTheFileAlone)
{
    ScratchFolder folder;
    folder.write("pic.ans", PICTURE);
    const std::vector<int> cut_short[] = {
        typed("Ann"),
        typed("Ann") + std::vector<int>{ENTER, '5'} + typed("Da"),
        answers("Ann", {'5'}, "Dawn", {}),
    };
    for (const std::vector<int>& keys : cut_short) {
        SCOPED_TRACE(keys.size());
        EXPECT_TRUE(run_adder("pic.ans", keys).outcome.script_ended);
        EXPECT_EQ(PICTURE, folder.read("pic.ans"));
    }
}

void expect_open_refused(const adder_run& run)
{
    EXPECT_TRUE(run.outcome.exited);
    EXPECT_NE(0, run.outcome.status);
    std::string screen = dump_screen(1, 3);
    EXPECT_EQ("Brindlecap 3.0 Author Code Adder", screen_text(1, 1, 32)) << screen;
    // One row under the banner, in the column after it; the dialogue never
    // begins, so the keys stay unread.
    EXPECT_EQ("Error: file does not exit.", screen_text(33, 2, 26)) << screen;
    EXPECT_EQ(3, cursor_row());
    EXPECT_EQ(59, cursor_column());
}

TEST(AddAuthor, FileThatCannotBeOpened)
{
    ScratchFolder folder;
    ASSERT_EQ(0, mkdir("folder.ans", 0755));
    const std::vector<int> keys = answers("Ann", {'5'}, "Dawn", {'y'});
    for (const char* name : {"folder.ans", "", "no-such-folder/pic.ans", "missing.ans"}) {
        SCOPED_TRACE(name);
        adder_run run = run_adder(name, keys);
        expect_open_refused(run);
        EXPECT_EQ(1, run.outcome.status);
        EXPECT_EQ(keys.size(), run.keys_left);
    }
    EXPECT_FALSE(folder.exists("no-such-folder"));
    EXPECT_FALSE(folder.exists("missing.ans")) << "nothing is created";
}

// A pack is read-only: a picture in it and the pack itself are each refused
// with the reason, and the pack stays as it was.
TEST(AddAuthor, APackAndEveryNameInItAreRefused)
{
    ScratchFolder folder;
    ASSERT_TRUE(write_pack("art.zip", {{"pic.ans", PICTURE}}));
    std::string pack = folder.read("art.zip");
    const std::vector<int> keys = answers("Ann", {'5'}, "Dawn", {'y'});
    for (const char* name : {"art.zip/pic.ans", "art.zip"}) {
        SCOPED_TRACE(name);
        adder_run run = run_adder(name, keys);
        EXPECT_TRUE(run.outcome.exited);
        EXPECT_EQ(1, run.outcome.status);
        EXPECT_EQ("Error: a pack is read-only.", screen_text(33, 2, 27)) << dump_screen(1, 3);
        EXPECT_EQ(keys.size(), run.keys_left);
    }
    EXPECT_EQ(pack, folder.read("art.zip"));
}

// Permission bits do not stop root, so as root the run is made as an
// ordinary user for its length.
constexpr uid_t UNPRIVILEGED_USER = 65534;

TEST(AddAuthor, ReadOnlyFile)
{
    ScratchFolder folder;
    folder.write("pic.ans", PICTURE);
    ASSERT_EQ(0, chmod("pic.ans", 0444));
    bool as_root = geteuid() == 0;
    if (as_root) {
        // The ordinary user must reach the file through the folder.
        ASSERT_EQ(0, chmod(folder.path().c_str(), 0755));
        if (seteuid(UNPRIVILEGED_USER) != 0)
            GTEST_SKIP() << "running as root and cannot drop to an ordinary user";
    }
    adder_run run = run_adder("pic.ans", answers("Ann", {'5'}, "Dawn", {'y'}));
    if (as_root) {
        ASSERT_EQ(0, seteuid(0));
    }
    expect_open_refused(run);
    EXPECT_EQ(PICTURE, folder.read("pic.ans"));
}

void expect_write_refused(const adder_run& run)
{
    EXPECT_FALSE(run.outcome.exited);
    EXPECT_NE(0, run.status);
    std::string screen = dump_screen(1, 7);
    // In place of the success message, after the last question.
    EXPECT_EQ("Is this an ansimation ?Error: author code could not be added to the ansi..",
              screen_text(1, 6, 74))
        << screen;
    EXPECT_EQ(6, cursor_row());
}

TEST(AddAuthor, FullDevice)
{
    struct stat device;
    if (stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode))
        GTEST_SKIP() << "no /dev/full here";
    expect_write_refused(run_adder("/dev/full", answers("Ann", {'5'}, "Dawn", {'y'})));
}

// A file size limit makes the disk "full" part way through the record: the
// bytes that got in must come out again, from a plain picture and from one
// whose SAUCE block the record would have gone before. The console takes
// the limit's signal as a full disk: the test leaves it as it finds it.
TEST(AddAuthor, DiskFullPartWayThroughTheRecord)
{
    ScratchFolder folder;
    constexpr rlim_t ROOM_LEFT = 10;
    struct rlimit before;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
    for (const std::string& picture : {std::string(PICTURE), PICTURE + SAUCE_SHAPES[0].block}) {
        SCOPED_TRACE(picture.size());
        folder.write("pic.ans", picture);
        struct rlimit limited = before;
        limited.rlim_cur = picture.size() + ROOM_LEFT;
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
        adder_run run = run_adder("pic.ans", answers("Ann", {'5'}, "Dawn", {'y'}));
        setrlimit(RLIMIT_FSIZE, &before);
        expect_write_refused(run);
        EXPECT_EQ(picture, folder.read("pic.ans"));
    }
}

// Another writer that does not lock, standing in a signal handler: the
// disk's refusal of the adder's growth (SIGXFSZ) lifts the limit and appends
// its line, so its bytes arrive between the failure and the clean-up.
int other_writer = -1;
rlimit no_size_limit;
constexpr char OTHER_WRITERS_LINE[] = "another writer's line\r\n";
void other_writer_appends(int)
{
    setrlimit(RLIMIT_FSIZE, &no_size_limit);
    ssize_t ignored = write(other_writer, OTHER_WRITERS_LINE, sizeof OTHER_WRITERS_LINE - 1);
    (void)ignored;
}

// The record that would go before a SAUCE block fails part way, and another
// writer has appended meanwhile: the file is not cut back over its bytes.
TEST(AddAuthor, AFailedInsertKeepsWhatAnotherWriterAppended)
{
    constexpr rlim_t ROOM_LEFT = 10;
    ScratchFolder folder;
    const std::string picture = PICTURE + SAUCE_SHAPES[0].block;
    const std::string path = folder.write("pic.ans", picture);
    other_writer = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(other_writer, 0);
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &no_size_limit));
    struct rlimit limited = no_size_limit;
    limited.rlim_cur = picture.size() + ROOM_LEFT;
    auto old_handler = signal(SIGXFSZ, other_writer_appends);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
    adder_run run = run_adder("pic.ans", answers("Ann", {'5'}, "Dawn", {'y'}));
    setrlimit(RLIMIT_FSIZE, &no_size_limit);
    signal(SIGXFSZ, old_handler);
    close(other_writer);

    expect_write_refused(run);
    const std::string after = folder.read("pic.ans");
    const std::string line = OTHER_WRITERS_LINE;
    ASSERT_GE(after.size(), picture.size() + line.size()) << "the other writer's line was cut off";
    EXPECT_EQ(after.substr(0, picture.size()), picture);
    EXPECT_EQ(after.substr(after.size() - line.size()), line);
}

// The record goes just before the SAUCE block, whatever the block holds, so
// the SAUCE record stays the last 128 bytes; the viewer's readers then find
// both.
TEST(AddAuthor, RecordGoesBeforeTheSauceBlock)
{
    const std::string added = record("Ann", 1, "Dawn", 1);
    for (const auto& c : SAUCE_SHAPES) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        folder.write("pic.ans", PICTURE + c.block);
        ASSERT_EQ(0, run_adder("pic.ans", answers("Ann", {'5'}, "Dawn", {'y'})).status);
        std::string file = folder.read("pic.ans");
        EXPECT_EQ(PICTURE + added + c.block, file);

        const auto* data = reinterpret_cast<const uint8_t*>(file.data());
        sauce_record sauce = read_sauce(data, file.size(), file.size());
        ASSERT_TRUE(sauce.found);
        EXPECT_EQ("Title", sauce.title);
        EXPECT_EQ(c.comments, sauce.comments.size());
        EXPECT_TRUE(read_author_code(data, static_cast<uint16_t>(sauce.block_start)));
        EXPECT_STREQ("Ann", current_author_code.author);
    }
}

// Another process appends to the picture all through a run of adders,
// without taking the lock: an adder may then refuse, but every byte the other
// process wrote stays, and every record in the file is whole.
TEST(AddAuthor, AnotherWritersBytesSurviveTheAdders)
{
    constexpr int ADDERS = 1000;
    constexpr size_t CHUNK_BYTES = 72;
    ScratchFolder folder;
    const std::string path = folder.write("pic.ans", PICTURE);
    auto chunk = [&](int number) {
        std::string text = "chunk " + std::to_string(number);
        return text + std::string(CHUNK_BYTES - text.size(), '.');
    };
    int stop[2], count[2];
    ASSERT_EQ(pipe(stop), 0);
    ASSERT_EQ(pipe(count), 0);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(stop[1]);
        close(count[0]);
        int handle = open(path.c_str(), O_WRONLY | O_APPEND);
        fcntl(stop[0], F_SETFL, O_NONBLOCK);
        char ignored;
        int written = 0;
        while (read(stop[0], &ignored, 1) != 0) {
            std::string bytes = chunk(written);
            if (write(handle, bytes.data(), bytes.size()) != static_cast<ssize_t>(CHUNK_BYTES))
                _exit(1);
            ++written;
        }
        _exit(write(count[1], &written, sizeof written) == sizeof written ? 0 : 1);
    }
    close(stop[0]);
    close(count[1]);
    // The adders start once the other writer is under way.
    constexpr size_t UNDER_WAY = 100 * CHUNK_BYTES;
    struct stat info;
    while (stat(path.c_str(), &info) == 0 && static_cast<size_t>(info.st_size) < UNDER_WAY)
        std::this_thread::yield();
    int added = 0;
    for (int run = 0; run < ADDERS; ++run)
        added += run_adder("pic.ans", answers("Ann", {'5'}, "Dawn", {'y'})).status == 0 ? 1 : 0;
    close(stop[1]);
    int chunks = 0;
    ASSERT_EQ(read(count[0], &chunks, sizeof chunks), static_cast<ssize_t>(sizeof chunks));
    close(count[0]);
    int how = 0;
    waitpid(writer, &how, 0);
    ASSERT_TRUE(WIFEXITED(how) && WEXITSTATUS(how) == 0);

    // The file: the picture, then the other writer's chunks in order, with
    // whole records between them.
    const std::string content = folder.read("pic.ans");
    const std::string expected_record = record("Ann", 1, "Dawn", 1);
    ASSERT_EQ(content.compare(0, sizeof PICTURE - 1, PICTURE), 0);
    size_t at = sizeof PICTURE - 1;
    int next_chunk = 0, records = 0;
    while (at < content.size()) {
        if (content.compare(at, expected_record.size(), expected_record) == 0) {
            ++records;
            at += expected_record.size();
            continue;
        }
        ASSERT_EQ(content.substr(at, CHUNK_BYTES), chunk(next_chunk)) << "at byte " << at;
        ++next_chunk;
        at += CHUNK_BYTES;
    }
    EXPECT_EQ(next_chunk, chunks) << "every chunk the other process wrote is there";
    EXPECT_GE(records, added);
    EXPECT_LE(records, ADDERS);
}

// Two adders at once on the same picture, many times over: they take turns,
// so each one succeeds and the file holds every record whole.
TEST(AddAuthor, TwoAddersAtOnceBothSucceed)
{
    constexpr int RUNS = 1000;
    ScratchFolder folder;
    folder.write("pic.ans", PICTURE);
    pid_t other = fork();
    ASSERT_GE(other, 0);
    int added = 0;
    for (int run = 0; run < RUNS; ++run)
        added += run_adder("pic.ans", answers("Ann", {'5'}, "Dawn", {'y'})).status == 0 ? 1 : 0;
    if (other == 0) _exit(added == RUNS ? 0 : 1);
    int how = 0;
    waitpid(other, &how, 0);
    EXPECT_TRUE(WIFEXITED(how) && WEXITSTATUS(how) == 0) << "an adder of the other process failed";
    EXPECT_EQ(added, RUNS);
    std::string expected = PICTURE;
    for (int run = 0; run < 2 * RUNS; ++run) expected += record("Ann", 1, "Dawn", 1);
    EXPECT_EQ(folder.read("pic.ans"), expected);
}

}  // namespace
