// The fault table where a terminal is involved: the real program in a tmux
// pane, each case with what the user sees, the exit status, the terminal as
// the shell finds it afterwards and the files left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "formats/author_code.h"
#include "formats/picture_readers.h"
#include "support/sauce_block.h"
#include "support/scratch_folder.h"
#include "support/tmux.h"

namespace {

// Good scrolling, 25 rows, no frontend: the viewer starts at once.
const std::string GOOD_WALK_SETTINGS("\x02\x00\x00", 3);
constexpr int PICTURE_ROWS = 120;
constexpr int SHELL_SIGNAL_STATUS_BASE = 128;
constexpr int NOBODY = 65534;

// A picture whose rows say which they are: "row 7 of the picture".
std::string labelled_rows(int rows)
{
    std::string bytes;
    for (int row = 0; row < rows; ++row) {
        bytes += "\x1b[1;3" + std::to_string(row % 8) + "mrow " + std::to_string(row) +
                 " of the picture\x1b[0m\r\n";
    }
    return bytes;
}

// The label of a screen row of labelled_rows, or -1.
int row_label(const std::string& row)
{
    int label = -1;
    return std::sscanf(row.c_str(), "row %d of", &label) == 1 ? label : -1;
}

// The files the shell around the program writes go to a hidden folder, out
// of the walk's way and of the listing of what the program left.
constexpr char REPORT[] = ".report";

// How the pane's shell starts the program: its process id in the report
// folder, the program by the same id (so a signal reaches it and not a
// shell), then its status and the terminal's modes as the shell finds them.
std::string program_then_report(const ScratchFolder& folder, const std::string& arguments,
                                const std::string& runner = "")
{
    return "cd " + shell_quoted(folder.path()) + " && mkdir -p " + REPORT + " && stty -g > " +
           REPORT + "/modes-before; sh -c 'echo $$ > " + REPORT + "/pid; exec \"$@\"' sh " +
           runner + " " + shell_quoted(BRINDLECAP_BINARY) + " " + arguments + " 2> " + REPORT +
           "/stderr; echo STATUS=$? > " + REPORT + "/status; stty -g > " + REPORT +
           "/modes-after; stty -a > " + REPORT + "/modes-all; echo DONE; sleep 60";
}

// The program as an unprivileged user, for whom permission bits count.
std::string as_unprivileged_user()
{
    if (geteuid() != 0) return "";
    return "setpriv --reuid=" + std::to_string(NOBODY) + " --regid=" + std::to_string(NOBODY) +
           " --clear-groups";
}

std::vector<std::string> listing(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        std::string name = entry.path().filename().string();
        if (name != REPORT) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The runner that starts the program under strace with these options (the
// leak checker of a sanitizer build cannot work under a tracer).
std::string under_strace(const std::string& options)
{
    return "env ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null " + options;
}

// The adder's dialogue answered: author Ann, start key 5, "Dawn", an
// ansimation; false when a question did not come.
bool answer_the_dialogue(const TmuxPane& pane)
{
    if (!pane.wait_for_text("Enter author of ansi:")) return false;
    pane.type("Ann");
    pane.keys({"Enter", "5"});
    if (!pane.wait_for_text("Enter a description:")) return false;
    pane.type("Dawn");
    pane.keys({"Enter", "y"});
    return true;
}

// A place a user waits in, and how to get there and away.
struct waiting_place {
    const char* name;
    const char* arguments;  // for sh
    std::string settings;   // bc3.cfg; none when empty
    const char* ready;      // what the pane shows once the program has started
    const char* shown;      // what it shows once the program waits in the place
    std::vector<std::string> keys_to_get_there;
    std::vector<std::string> keys_to_finish;
    const char* appended_to = nullptr;  // the file the finished dialogue adds a record to
    // Besides SIGINT, SIGTERM and SIGHUP, every other signal whose default
    // ends a process.
    bool every_ending_signal = false;
};

class TerminalFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }
    std::string report(const std::string& name) const
    {
        return file_content(folder_.path() + "/" + REPORT + "/" + name);
    }
    std::string status() const { return report("status"); }
    pid_t program_id() const { return static_cast<pid_t>(std::stol(report("pid"))); }
    // The program run by strace: the report's id is strace's, and the
    // program its one child.
    pid_t traced_program_id() const
    {
        const std::string tracer = std::to_string(program_id());
        return static_cast<pid_t>(
            std::stol(file_content("/proc/" + tracer + "/task/" + tracer + "/children")));
    }

    // The terminal is as the shell had it: the same modes, echo and canonical
    // input on, the main screen, the cursor shown.
    void expect_terminal_given_back(const TmuxPane& pane) const
    {
        EXPECT_EQ(report("modes-after"), report("modes-before"));
        std::string modes = report("modes-all");
        EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
        EXPECT_NE(modes.find(" icanon "), std::string::npos) << modes;
        EXPECT_EQ(pane.format("alternate_on"), "0");
        EXPECT_EQ(pane.format("cursor_flag"), "1");
    }

    // The picture, and the settings file unless the place is the first run's
    // menu, which comes up because there is none.
    void prepare(const waiting_place& place, const std::string& picture) const
    {
        std::filesystem::remove(folder_.path() + "/bc3.cfg");
        folder_.write("picture.ans", picture);
        if (!place.settings.empty()) folder_.write("bc3.cfg", place.settings);
    }

    // Nothing said on standard error: no last words and no sanitizer report.
    void expect_silence() const { EXPECT_EQ(report("stderr"), ""); }

    ScratchFolder folder_;
};

// ---- Signals in each place a user waits in.

std::vector<waiting_place> waiting_places()
{
    return {
        {"viewer",
         "picture.ans",
         GOOD_WALK_SETTINGS,
         "row 3 of the picture",
         "row 3 of the picture",
         {},
         {"Escape"},
         nullptr,
         true},
        {"menu", "-C", GOOD_WALK_SETTINGS, "VGA Type", "VGA Type", {}, {"q"}},
        {"dialogue",
         "-A picture.ans",
         GOOD_WALK_SETTINGS,
         "Enter author of ansi:",
         "Enter a description:",
         {"A", "n", "n", "Enter", "2"},
         {"Enter", "n"},
         "picture.ans"},
        {"first-run menu", "picture.ans", "", "VGA Type", "[50]", {"2"}, {"3", "q", "Escape"}},
    };
}

TEST_F(TerminalFaults, EndingSignalsInEveryPlaceGiveTheTerminalBackAndLeaveThePicture)
{
    const std::string picture = labelled_rows(PICTURE_ROWS);
    for (const waiting_place& place : waiting_places()) {
        std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP};
        if (place.every_ending_signal) {
            // Not SIGXFSZ: the program ignores it, so that a file-size limit
            // is a failed write (AdderPastTheFileSizeLimitCutsTheFileBack).
            signals.insert(signals.end(),
                           {SIGQUIT, SIGILL, SIGTRAP, SIGSYS, SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM,
                            SIGVTALRM, SIGPROF, SIGSTKFLT, SIGPOLL, SIGPWR, SIGRTMIN, SIGRTMAX});
        }
        for (int signal_number : signals) {
            SCOPED_TRACE(std::string(place.name) + ", signal " + std::to_string(signal_number));
            prepare(place, picture);
            // Signals that dump core leave none: the pane's shell forbids it.
            TmuxPane pane("ulimit -c 0; " + program_then_report(folder_, place.arguments));
            ASSERT_TRUE(pane.wait_for_text(place.ready)) << pane.text();
            pane.keys(place.keys_to_get_there);
            ASSERT_TRUE(pane.wait_for_text(place.shown)) << pane.text();
            ASSERT_EQ(kill(program_id(), signal_number), 0);
            ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
            EXPECT_EQ(status(),
                      "STATUS=" + std::to_string(SHELL_SIGNAL_STATUS_BASE + signal_number) + "\n");
            expect_terminal_given_back(pane);
            expect_silence();
            EXPECT_EQ(pane.text().find(place.shown), std::string::npos)
                << "left on the main screen\n"
                << pane.text();
            EXPECT_EQ(folder_.read("picture.ans"), picture)
                << "the picture is byte for byte as before";
            EXPECT_EQ(folder_.read("bc3.cfg"), place.settings);
            std::vector<std::string> expected = {"bc3.cfg", "picture.ans"};
            if (place.settings.empty()) expected.erase(expected.begin());
            EXPECT_EQ(listing(folder_.path()), expected) << "nothing made, nothing left half done";
        }
    }
}

// With job control, as in an interactive shell: the stopped program's shell
// finds its terminal sane, "fg" brings the program back drawn in full, and
// it then finishes as if nothing had happened.
TEST_F(TerminalFaults, StopAndContinueInEveryPlace)
{
    const std::string picture = labelled_rows(PICTURE_ROWS);
    for (const waiting_place& place : waiting_places()) {
        SCOPED_TRACE(place.name);
        prepare(place, picture);
        std::filesystem::remove(folder_.path() + "/" + REPORT + "/modes-stopped");
        std::string run = program_then_report(folder_, place.arguments);
        // The shell's report waits for "fg": the first status is the stop's.
        const std::string stopped_mark = "echo STATUS=$? > " + std::string(REPORT) + "/status;";
        run.replace(run.find(stopped_mark), stopped_mark.size(),
                    "stty -a > " + std::string(REPORT) + "/modes-stopped; fg; " + stopped_mark);
        TmuxPane pane("set -m; " + run);
        ASSERT_TRUE(pane.wait_for_text(place.ready)) << pane.text();
        pane.keys(place.keys_to_get_there);
        ASSERT_TRUE(pane.wait_for_text(place.shown)) << pane.text();
        ASSERT_EQ(kill(program_id(), SIGTSTP), 0);
        ASSERT_TRUE(pane.wait_for([&] { return !report("modes-stopped").empty(); })) << pane.text();
        std::string stopped = report("modes-stopped");
        EXPECT_NE(stopped.find(" icanon "), std::string::npos) << stopped;
        EXPECT_NE(stopped.find(" echo "), std::string::npos) << stopped;
        ASSERT_TRUE(pane.wait_for([&] {
            return pane.format("alternate_on") == "1" &&
                   pane.text().find(place.shown) != std::string::npos;
        })) << "taken again and drawn in full\n"
            << pane.text();
        pane.keys(place.keys_to_finish);
        ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
        EXPECT_EQ(status(), "STATUS=0\n");
        expect_terminal_given_back(pane);
        expect_silence();
        if (place.appended_to != nullptr) {
            // The dialogue went on to its end: the file gained one record.
            constexpr size_t RECORD_BYTES = 63;
            std::string before = std::string(place.appended_to) == "picture.ans" ? picture : "";
            std::string after = folder_.read(place.appended_to);
            ASSERT_EQ(after.size(), before.size() + RECORD_BYTES);
            EXPECT_EQ(after.substr(0, before.size()), before);
            EXPECT_EQ(after.substr(before.size(), 5), std::string("\x1a"
                                                                  "Ann",
                                                                  4) +
                                                          '\0');
        }
    }
}

// The user's title comes back however the viewer ends: after Esc, and
// after TERM, INT or HUP, which end it between its steps (it kept the
// picture's title after a signal).
TEST_F(TerminalFaults, TheUsersTitleComesBackAfterEveryEnding)
{
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    folder_.write("titled.ans", "TITLED\r\n" + sauce_block(sauce_fields()));
    const std::string users_title = "users-title";
    for (int signal_number : {0, SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number == 0 ? "Esc" : strsignal(signal_number));
        TmuxPane pane("printf '\\033]2;" + users_title + "\\033\\\\'; " +
                      program_then_report(folder_, "titled.ans"));
        ASSERT_TRUE(pane.wait_for_text("TITLED")) << pane.text();
        ASSERT_TRUE(pane.wait_for([&] { return pane.format("pane_title") != users_title; }));
        EXPECT_EQ(pane.format("pane_title"), "Title \xe2\x80\x94 Ann (Crew)");
        if (signal_number == 0)
            pane.keys({"Escape"});
        else
            ASSERT_EQ(kill(program_id(), signal_number), 0);
        ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
        EXPECT_EQ(
            status(),
            "STATUS=" +
                std::to_string(signal_number == 0 ? 0 : SHELL_SIGNAL_STATUS_BASE + signal_number) +
                "\n");
        EXPECT_EQ(pane.format("pane_title"), users_title);
        expect_terminal_given_back(pane);
    }
}

// ---- Keys.

// Down held while the picture glides: the terminal's reads end in the middle
// of a sequence, and the rest is read only once the row has moved, long after
// the Esc that began it. That Esc is no key of its own: the picture moves two
// rows, and the walk goes on to the second file.
TEST_F(TerminalFaults, HeldDownSplitAcrossReadsNeverQuits)
{
    constexpr int SLOWEST_PRESSES = 44;  // 750 ms a row
    folder_.write("a.ans", labelled_rows(PICTURE_ROWS));
    folder_.write("b.ans", "second file\r\n");
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    TmuxPane pane(program_then_report(folder_, "a.ans b.ans"));
    ASSERT_TRUE(pane.wait_for_text("row 24 of the picture")) << pane.text();
    pane.keys(std::vector<std::string>(SLOWEST_PRESSES, "+"));
    pane.send_bytes("\x1b[B\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pane.send_bytes("[B");
    ASSERT_TRUE(pane.wait_for([&] { return row_label(pane.rows().front()) == 2; }))
        << pane.text() << report("status");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text("second file")) << pane.text();
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
    EXPECT_EQ(status(), "STATUS=0\n");
    expect_terminal_given_back(pane);
    expect_silence();
}

// ---- Signals while the program waits on something else.

// A settings file that is a link to a device: read as it stands, the
// device would keep the program waiting for ever, deaf to every signal. It is
// never read, nor taken for a missing file: the program ends by itself,
// naming the file and why, with the terminal given back.
TEST_F(TerminalFaults, DeviceAsSettingsIsNeverRead)
{
    constexpr int SETTINGS_UNREADABLE_STATUS = 3;
    folder_.write("picture.ans", labelled_rows(3));
    ASSERT_EQ(symlink("/dev/ptmx", (folder_.path() + "/bc3.cfg").c_str()), 0);
    TmuxPane pane(program_then_report(folder_, "picture.ans"));
    ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
    EXPECT_EQ(status(), "STATUS=" + std::to_string(SETTINGS_UNREADABLE_STATUS) + "\n");
    EXPECT_EQ(report("stderr"), "Could not read bc3.cfg: not a plain file.\n");
    expect_terminal_given_back(pane);
}

// A folder of very many names searched over and over: the search looks for
// an ending signal at every name it reads, so TERM ends the program at once,
// not when the walk is over. The names and the pattern make each search
// slow (every name is a long run of the letter the pattern repeats), so
// that the whole walk would last far longer than the bound.
TEST_F(TerminalFaults, TermEndsALongFolderSearchAtOnce)
{
    constexpr int NAMES = 20000;
    constexpr size_t NAME_RUN = 200;
    constexpr size_t PATTERN_RUN = 100;
    constexpr int SEARCHES = 40;
    constexpr auto ENDING_LIMIT = std::chrono::seconds(5);
    constexpr auto UNDER_WAY = std::chrono::milliseconds(200);
    folder_.write("bc3.cfg", std::string("\x00\x00\x00", 3));
    for (int number = 0; number < NAMES; ++number) {
        std::string name = std::string(NAME_RUN, 'a') + std::to_string(number);
        int handle = open((folder_.path() + "/" + name).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(handle, 0);
        close(handle);
    }
    const std::string pattern = "*" + std::string(PATTERN_RUN, 'a') + "b";
    std::string arguments;
    for (int search = 0; search < SEARCHES; ++search) arguments += shell_quoted(pattern) + " ";
    TmuxPane pane(program_then_report(folder_, arguments));
    ASSERT_TRUE(pane.wait_for([&] { return pane.format("alternate_on") == "1"; })) << pane.text();
    std::this_thread::sleep_for(UNDER_WAY);
    ASSERT_EQ(report("status"), "") << "the walk ended before the signal";
    ASSERT_EQ(kill(program_id(), SIGTERM), 0);
    auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
    EXPECT_LT(std::chrono::steady_clock::now() - sent, ENDING_LIMIT);
    EXPECT_EQ(status(), "STATUS=" + std::to_string(SHELL_SIGNAL_STATUS_BASE + SIGTERM) + "\n");
    expect_terminal_given_back(pane);
    expect_silence();
}

// A picture read from a pipe whose writer goes on at its own pace (here:
// never writes, never ends): an ending signal, Ctrl-C and Esc end the wait
// on the pipe, not the pipe's end. Ctrl-C is the interrupt there, as
// DOS looks for it while it waits on a device; Esc leaves as in the viewer.
TEST_F(TerminalFaults, KeysAndSignalsEndAWaitOnAPipeThatNeverEnds)
{
    constexpr auto UNDER_WAY = std::chrono::milliseconds(200);
    const struct {
        const char* key;    // typed, or
        int signal_number;  // sent
        int status;
    } cases[] = {
        {nullptr, SIGTERM, SHELL_SIGNAL_STATUS_BASE + SIGTERM},
        {"C-c", 0, SHELL_SIGNAL_STATUS_BASE + SIGINT},
        {"Escape", 0, 0},
    };
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    const std::string pipe = folder_.path() + "/.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key != nullptr ? c.key : strsignal(c.signal_number));
        TmuxPane pane("(sleep 60 > " + shell_quoted(pipe) + " &); " +
                      program_then_report(folder_, "- < " + shell_quoted(pipe)));
        ASSERT_TRUE(pane.wait_for([&] { return pane.format("alternate_on") == "1"; }))
            << pane.text();
        std::this_thread::sleep_for(UNDER_WAY);
        if (c.key != nullptr) {
            pane.keys({c.key});
        } else {
            ASSERT_EQ(kill(program_id(), c.signal_number), 0);
        }
        ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
        EXPECT_EQ(status(), "STATUS=" + std::to_string(c.status) + "\n");
        expect_terminal_given_back(pane);
        expect_silence();
    }
}

// A picture from a source that never ends and is always ready: a program
// writing for ever into a pipe, or /dev/zero. Only as much as a picture
// holds is read, so the picture is shown, the status panel opens, and Esc
// leaves or an ending signal ends the program at once.
TEST_F(TerminalFaults, StandardInputThatNeverEndsStillShowsAPicture)
{
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    const std::string pipe = folder_.path() + "/.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string from_yes = "(yes > " + shell_quoted(pipe) + " 2>/dev/null &); ";
    // The modern reading keeps up to its own bound, far past a page.
    const struct {
        std::string before;
        std::string input;
        int signal_number;  // 0: Esc
        std::string reading = "";
    } cases[] = {
        {from_yes, pipe, 0},
        {"", "/dev/zero", 0},
        {from_yes, pipe, SIGTERM},
        {"", "/dev/zero", SIGINT},
        {from_yes, pipe, SIGHUP},
        {from_yes, pipe, 0, "--modern "},
        {"", "/dev/zero", SIGTERM, "--modern "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reading + c.input + ", signal " + std::to_string(c.signal_number));
        TmuxPane pane(c.before +
                      program_then_report(folder_, c.reading + "- < " + shell_quoted(c.input)));
        ASSERT_TRUE(pane.wait_for([&] { return pane.format("alternate_on") == "1"; }))
            << pane.text();
        pane.keys({"s"});
        ASSERT_TRUE(pane.wait_for_text("Filename [(stdin)")) << pane.text();
        if (c.signal_number == 0) {
            pane.keys({"Escape", "Escape"});
        } else {
            ASSERT_EQ(kill(program_id(), c.signal_number), 0);
        }
        ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
        int status_number = c.signal_number == 0 ? 0 : SHELL_SIGNAL_STATUS_BASE + c.signal_number;
        EXPECT_EQ(status(), "STATUS=" + std::to_string(status_number) + "\n");
        expect_terminal_given_back(pane);
        expect_silence();
    }
}

// The program on a terminal of the test's own that never reads what it is
// sent, as a stalled link or a paused remote session would.
class StalledTerminal {
public:
    explicit StalledTerminal(const std::string& folder, const char* argument)
    {
        winsize size{TmuxPane::DEFAULT_ROWS, TmuxPane::DEFAULT_COLUMNS, 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        tcgetattr(slave_, &before_);
        child_ = fork();
        if (child_ == 0) {
            close(master_);
            if (login_tty(slave_) != 0 || chdir(folder.c_str()) != 0) _exit(127);
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            execl(BRINDLECAP_BINARY, BRINDLECAP_BINARY, argument, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~StalledTerminal()
    {
        if (child_ > 0 && !ended_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    bool started() const { return child_ > 0; }
    void type(const std::string& bytes) const
    {
        ssize_t ignored = write(master_, bytes.data(), bytes.size());
        (void)ignored;
    }
    // The status the program ended with, or -1 when it is still running
    // after `limit`.
    int wait_for_end(std::chrono::milliseconds limit)
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(child_, &status, WNOHANG) == child_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    pid_t program() const { return child_; }
    // The modes are those the terminal had before the program.
    bool modes_given_back() const
    {
        termios after;
        tcgetattr(slave_, &after);
        return after.c_lflag == before_.c_lflag && after.c_iflag == before_.c_iflag &&
               after.c_oflag == before_.c_oflag;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    pid_t child_ = -1;
    bool ended_ = false;
    termios before_{};
};

// Paging through a colourful picture while the terminal reads nothing: the
// program is stuck writing, and still every ending signal ends it at once,
// with the terminal's modes given back.
TEST_F(TerminalFaults, EndingSignalsEndTheProgramWhileTheTerminalStalls)
{
    constexpr int PAGES = 60;
    constexpr auto ENDING_LIMIT = std::chrono::milliseconds(2000);
    folder_.write("picture.ans", labelled_rows(PICTURE_ROWS * 4));
    folder_.write("bc3.cfg", std::string("\x00\x00\x00", 3));
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        StalledTerminal terminal(folder_.path(), "picture.ans");
        ASSERT_TRUE(terminal.started());
        for (int page = 0; page < PAGES; ++page) {
            terminal.type(page % 2 == 0 ? "\x1b[6~" : "\x1b[5~");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(terminal.wait_for_end(std::chrono::milliseconds(300)), -1)
            << "the program is still there, stuck on its terminal";
        ASSERT_EQ(kill(terminal.program(), signal_number), 0);
        EXPECT_EQ(terminal.wait_for_end(ENDING_LIMIT), SHELL_SIGNAL_STATUS_BASE + signal_number);
        EXPECT_TRUE(terminal.modes_given_back());
    }
}

// Started with hang-ups ignored, as nohup starts a program: a hang-up
// signal leaves it running. A terminal still in the kitty keyboard protocol
// sends Esc as CSI 27 u, which leaves the viewer.
TEST_F(TerminalFaults, IgnoredHangUpStaysIgnoredAndKittyEscLeaves)
{
    folder_.write("picture.ans", labelled_rows(PICTURE_ROWS));
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    TmuxPane pane("trap '' HUP; " + program_then_report(folder_, "picture.ans"));
    ASSERT_TRUE(pane.wait_for_text("row 3 of the picture")) << pane.text();
    ASSERT_EQ(kill(program_id(), SIGHUP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(kill(program_id(), 0), 0) << "still running";
    EXPECT_EQ(pane.format("alternate_on"), "1");
    pane.send_bytes("\x1b[27u");
    ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
    EXPECT_EQ(status(), "STATUS=0\n");
    expect_terminal_given_back(pane);
    expect_silence();
}

// ---- Names in the last words.

// Names that would hide or reorder their own text on the terminal (a
// right-to-left override, a zero-width space, a line separator) are named in
// the message with those characters escaped.
TEST_F(TerminalFaults, NamesInMessagesShowHidingCharactersEscaped)
{
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    TmuxPane pane(program_then_report(folder_, shell_quoted("evil\xe2\x80\xae"
                                                            "sna.exe") +
                                                   " " +
                                                   shell_quoted("a\xe2\x80\x8b"
                                                                "b\xe2\x80\xa8"
                                                                "c.ans")));
    ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
    EXPECT_EQ(status(), "STATUS=1\n");
    EXPECT_EQ(report("stderr"),
              "No file matches \"evil\\u202Esna.exe\" \"a\\u200Bb\\u2028c.ans\".\n");
}

// ---- Terminal sizes.

// A terminal smaller than the screen shows its left part, the top rows
// first, panels and all, then the lowest rows once the picture has moved
// down; and it still gives everything back.
TEST_F(TerminalFaults, FortyByTenShowsTheTopLeftCorner)
{
    folder_.write("picture.ans", labelled_rows(PICTURE_ROWS));
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    TmuxPane pane(program_then_report(folder_, "picture.ans"), 40, 10);
    ASSERT_TRUE(pane.wait_for_text("row 9 of the picture")) << pane.text();
    std::vector<std::string> rows = pane.rows();
    ASSERT_EQ(rows.size(), 10u);
    for (int row = 0; row < 10; ++row) EXPECT_EQ(row_label(rows[row]), row) << pane.text();
    pane.keys({"S"});
    ASSERT_TRUE(pane.wait_for_text("Filename [picture.ans")) << pane.text();
    pane.keys({"Escape", "PageDown"});
    // The display starts at row 10; the terminal shows the screen's rows 15-24.
    ASSERT_TRUE(pane.wait_for([&] { return row_label(pane.rows().front()) == 25; })) << pane.text();
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
    EXPECT_EQ(status(), "STATUS=0\n");
    expect_terminal_given_back(pane);
    expect_silence();
}

// The terminal shrinks and grows while a row glides by: the scroll ends on
// whole rows, and the grown terminal shows consecutive rows of the picture.
TEST_F(TerminalFaults, ResizedDuringASmoothScroll)
{
    constexpr int SLOWEST_PRESSES = 44;  // from 6 ms a scan line to 50: 750 ms a row
    folder_.write("picture.ans", labelled_rows(PICTURE_ROWS));
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    TmuxPane pane(program_then_report(folder_, "picture.ans"));
    ASSERT_TRUE(pane.wait_for_text("row 24 of the picture")) << pane.text();
    pane.keys(std::vector<std::string>(SLOWEST_PRESSES, "+"));
    pane.keys({"Down", "Down"});
    pane.resize(40, 10);
    pane.resize(70, 30);
    pane.resize(80, 25);
    ASSERT_TRUE(pane.wait_for([&] {
        std::vector<std::string> rows = pane.rows();
        return rows.size() == 25 && row_label(rows[0]) == 2 && row_label(rows[24]) == 26;
    })) << pane.text();
    std::vector<std::string> rows = pane.rows();
    for (int row = 0; row < 25; ++row) EXPECT_EQ(row_label(rows[row]), 2 + row) << pane.text();
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
    EXPECT_EQ(status(), "STATUS=0\n");
    expect_terminal_given_back(pane);
    expect_silence();
}

// ---- No terminal at all.

// Without a controlling terminal no command runs, not even the search for
// a picture that is not there: one line on standard error, status 2, no
// settings file made and the picture untouched.
TEST(NoTerminalFaults, EveryCommandSaysOneLineAndTouchesNothing)
{
    if (std::system("command -v setsid >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "setsid is not installed";
    for (const char* arguments :
         {"", "picture.ans", "missing.ans", "'*.ans'", "-C", "-A picture.ans"}) {
        SCOPED_TRACE(arguments);
        ScratchFolder folder;
        const std::string picture = labelled_rows(3);
        folder.write("picture.ans", picture);
        std::string command = "cd " + shell_quoted(folder.path()) +
                              " && setsid -w env -u DISPLAY -u WAYLAND_DISPLAY " +
                              shell_quoted(BRINDLECAP_BINARY) + " " + arguments +
                              " </dev/null >out.txt 2>err.txt; echo $?";
        EXPECT_EQ(command_output(command), "2\n");
        std::string error = folder.read("err.txt");
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        EXPECT_EQ(error.rfind("brindlecap: ", 0), 0u) << error;
        EXPECT_EQ(folder.read("out.txt"), "");
        EXPECT_FALSE(folder.exists("bc3.cfg"));
        EXPECT_EQ(folder.read("picture.ans"), picture);
    }
}

// ---- The adder's faults, typed in the pane.

// A name the adder cannot append to: the refusal stays on the screen, the
// status is 1, and no file is made or changed. A FIFO must not hang it.
TEST_F(TerminalFaults, AdderRefusesWhatItCannotAppendTo)
{
    if (geteuid() == 0 && std::system("command -v setpriv >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "setpriv is needed to run the adder as an unprivileged user";
    }
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    const std::string picture = labelled_rows(3);
    folder_.write("read-only.ans", picture);
    std::filesystem::permissions(folder_.path() + "/read-only.ans",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    std::filesystem::permissions(folder_.path(), std::filesystem::perms::all);
    mkfifo((folder_.path() + "/fifo.ans").c_str(), 0666);
    std::filesystem::create_directory(folder_.path() + "/folder.ans");
    std::filesystem::create_directory(folder_.path() + "/locked");
    std::filesystem::permissions(
        folder_.path() + "/locked",
        std::filesystem::perms::all & ~std::filesystem::perms::owner_write &
            ~std::filesystem::perms::group_write & ~std::filesystem::perms::others_write);
    for (const char* name : {"missing-folder/picture.ans", "read-only.ans", "fifo.ans",
                             "folder.ans", "locked/new.ans", "missing.ans"}) {
        SCOPED_TRACE(name);
        TmuxPane pane(
            program_then_report(folder_, std::string("-A ") + name, as_unprivileged_user()));
        ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
        EXPECT_NE(pane.text().find("Error: file does not exit."), std::string::npos) << pane.text();
        EXPECT_EQ(status(), "STATUS=1\n");
        EXPECT_EQ(folder_.read("read-only.ans"), picture);
        EXPECT_EQ(listing(folder_.path()),
                  (std::vector<std::string>{"bc3.cfg", "fifo.ans", "folder.ans", "locked",
                                            "read-only.ans"}));
        EXPECT_FALSE(folder_.exists("locked/new.ans"));
        EXPECT_FALSE(folder_.exists("missing.ans"));
    }
}

// The adder appends only to what the viewer reads as ANSI or plain text:
// any other format, told by its signature, its SAUCE type or its name, is
// refused with one line before the dialogue and left as it was (in an iCE
// Draw file the record shifted the font and palette trailer; in binary text
// it was a row of garbage). What a file holds decides, not its name: a text
// named as a pack takes a record, a real pack does not.
TEST_F(TerminalFaults, TheAdderRefusesEveryFormatButAnsi)
{
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    auto bytes_of = [](const uint8_t* bytes, size_t size) {
        return std::string(reinterpret_cast<const char*>(bytes), size);
    };
    const std::string cells(160 * 2 * 3, '\x07');
    sauce_fields binary_text;
    binary_text.data_type = 5;
    binary_text.file_type = 80;
    struct Case {
        const char* name;
        std::string bytes;
        const char* format;  // the refusal's, or null: the record is added
    } cases[] = {
        {"ice.ans", bytes_of(IDF_SIGNATURE, sizeof IDF_SIGNATURE) + cells, "IDF"},
        {"x.ans", bytes_of(XBIN_SIGNATURE, sizeof XBIN_SIGNATURE) + cells, "XBin"},
        {"t.ans", bytes_of(TUNDRA_SIGNATURE, sizeof TUNDRA_SIGNATURE) + "tundra", "TundraDraw"},
        {"cells.bin", cells, "BIN"},
        {"art.ADF", cells, "ADF"},
        {"sauce.ans", cells + sauce_block(binary_text), "BIN"},
        {"fake.zip", "just text\r\n", nullptr},
        {"plain.txt", "plain text\r\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder_.write(c.name, c.bytes);
        TmuxPane pane(program_then_report(folder_, std::string("-A ") + c.name));
        if (c.format == nullptr) {
            ASSERT_TRUE(answer_the_dialogue(pane)) << pane.text();
        }
        ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
        const std::string after = folder_.read(c.name);
        if (c.format == nullptr) {
            EXPECT_EQ(status(), "STATUS=0\n");
            EXPECT_EQ(after.size(), c.bytes.size() + AUTHOR_RECORD_BYTES);
            EXPECT_EQ(after.substr(0, c.bytes.size()), c.bytes);
            continue;
        }
        EXPECT_NE(pane.text().find(std::string("Error: an author code is for ANSI and plain text, "
                                               "not ") +
                                   c.format + "."),
                  std::string::npos)
            << pane.text();
        EXPECT_EQ(pane.text().find("Enter author"), std::string::npos) << "no dialogue";
        EXPECT_EQ(status(), "STATUS=1\n");
        EXPECT_EQ(after, c.bytes);
    }
}

// A device that takes no byte: the whole dialogue, then the failure said
// once the terminal is the user's again, and status 1.
TEST_F(TerminalFaults, AdderOnAFullDeviceSaysSoAfterTheEnd)
{
    struct stat info;
    if (stat("/dev/full", &info) != 0 || !S_ISCHR(info.st_mode))
        GTEST_SKIP() << "no /dev/full device here";
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    TmuxPane pane(program_then_report(folder_, "-A /dev/full"));
    ASSERT_TRUE(pane.wait_for_text("Enter author of ansi:")) << pane.text();
    pane.type("Ann");
    pane.keys({"Enter", "2"});
    ASSERT_TRUE(pane.wait_for_text("Enter a description:")) << pane.text();
    pane.keys({"Enter", "n"});
    ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
    EXPECT_EQ(status(), "STATUS=1\n");
    EXPECT_EQ(report("stderr"), "Error: author code could not be added to the ansi.\n");
    expect_terminal_given_back(pane);
}

// A file-size limit (as `ulimit -f` sets) that the record crosses, on a
// plain picture and on one ending in a SAUCE block, the record's bytes to go
// before it: the limit does not end the program; the file is cut back to
// what it was, the failure said once the terminal is back, status 1.
TEST_F(TerminalFaults, AdderPastTheFileSizeLimitCutsTheFileBack)
{
    constexpr size_t SIZE_LIMIT = 2048;
    constexpr size_t PICTURE_BYTES = SIZE_LIMIT - 8;
    if (std::system("command -v prlimit >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "prlimit is needed to set a file-size limit";
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    const std::string block = sauce_block(sauce_fields());
    const struct {
        const char* name;
        std::string picture;
    } cases[] = {
        {"plain", std::string(PICTURE_BYTES, 'x')},
        {"SAUCE", std::string(PICTURE_BYTES - block.size(), 'x') + block},
    };
    for (const auto& [name, picture] : cases) {
        SCOPED_TRACE(name);
        folder_.write("limit.ans", picture);
        TmuxPane pane(program_then_report(folder_, "-A limit.ans",
                                          "prlimit --fsize=" + std::to_string(SIZE_LIMIT)));
        ASSERT_TRUE(answer_the_dialogue(pane)) << pane.text();
        ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
        EXPECT_EQ(status(), "STATUS=1\n");
        EXPECT_EQ(report("stderr"), "Error: author code could not be added to the ansi.\n");
        EXPECT_EQ(folder_.read("limit.ans"), picture);
        expect_terminal_given_back(pane);
    }
}

// A file-size limit (`ulimit -f 0`) while the menu saves: the write fails
// as on a full disk, bc3.cfg keeps its bytes and no temporary file is left
// beside it. (The failure's line cannot be written to a file either.)
TEST_F(TerminalFaults, SavingSettingsUnderASizeLimitLeavesNoTemporaryFile)
{
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    TmuxPane pane(program_then_report(folder_, "-C", "prlimit --fsize=0"));
    ASSERT_TRUE(pane.wait_for_text("VGA Type")) << pane.text();
    pane.keys({"1", "q"});
    ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
    EXPECT_EQ(status(), "STATUS=0\n");
    EXPECT_EQ(listing(folder_.path()), std::vector<std::string>{"bc3.cfg"});
    EXPECT_EQ(folder_.read("bc3.cfg"), GOOD_WALK_SETTINGS);
    expect_terminal_given_back(pane);
}

// A signal that ends the program while it saves its settings: by TERM's
// way between steps, or at once as a fault's (QUIT) and, before, a
// real-time signal's default did. The temporary file written beside
// bc3.cfg never stays, and bc3.cfg is whole. strace holds each fsync a
// while, so that the signal comes while the temporary file stands.
TEST_F(TerminalFaults, ASignalWhileSavingSettingsLeavesNoTemporaryFile)
{
    if (std::system("command -v strace >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is needed to hold the save part way";
    const std::string slow_fsync =
        under_strace("-e trace=fsync -e inject=fsync:delay_exit=1000000");
    for (int signal_number : {SIGQUIT, SIGTERM, SIGRTMIN}) {
        SCOPED_TRACE(strsignal(signal_number));
        folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
        TmuxPane pane("ulimit -c 0; " + program_then_report(folder_, "-C", slow_fsync));
        ASSERT_TRUE(pane.wait_for_text("VGA Type")) << pane.text();
        pane.keys({"1", "q"});
        ASSERT_TRUE(pane.wait_for([&] { return listing(folder_.path()).size() == 2; }))
            << "the temporary file beside bc3.cfg";
        ASSERT_EQ(kill(traced_program_id(), signal_number), 0);
        ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
        EXPECT_EQ(status(),
                  "STATUS=" + std::to_string(SHELL_SIGNAL_STATUS_BASE + signal_number) + "\n");
        EXPECT_EQ(listing(folder_.path()), std::vector<std::string>{"bc3.cfg"});
        EXPECT_EQ(folder_.read("bc3.cfg").size(), GOOD_WALK_SETTINGS.size());
        expect_terminal_given_back(pane);
        expect_silence();
    }
}

// QUIT while the adder puts its record before a SAUCE block, after the
// file has grown and before the block has moved (strace holds each write
// to the picture a while): the picture is whole, as it was or with the
// record before its block, never the block's end twice.
TEST_F(TerminalFaults, ASignalWhileAddingLeavesNoHalfRecord)
{
    if (std::system("command -v strace >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is needed to hold the adder part way";
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    const std::string block = sauce_block(sauce_fields());
    const std::string picture = std::string(400, 'x') + block;
    const std::string path = folder_.write("sauce.ans", picture);
    TmuxPane pane("ulimit -c 0; " +
                  program_then_report(folder_, "-A sauce.ans",
                                      under_strace("-P " + shell_quoted(path) +
                                                   " -e inject=write:delay_exit=1000000")));
    ASSERT_TRUE(answer_the_dialogue(pane)) << pane.text();
    ASSERT_TRUE(pane.wait_for([&] { return folder_.read("sauce.ans").size() > picture.size(); }))
        << "the file grown";
    ASSERT_EQ(kill(traced_program_id(), SIGQUIT), 0);
    ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
    EXPECT_EQ(status(), "STATUS=" + std::to_string(SHELL_SIGNAL_STATUS_BASE + SIGQUIT) + "\n");
    const std::string after = folder_.read("sauce.ans");
    if (after != picture) {
        const size_t kept = picture.size() - block.size();
        ASSERT_EQ(after.size(), picture.size() + AUTHOR_RECORD_BYTES);
        EXPECT_EQ(after.substr(0, kept), picture.substr(0, kept));
        EXPECT_EQ(after.substr(after.size() - block.size()), block) << "the block last, whole";
    }
    expect_terminal_given_back(pane);
    expect_silence();
}

// ---- Nothing of a picture or a name reaches the terminal raw.

// A picture stuffed with what a terminal would obey (the clipboard, the
// title, a device control string, the alternate screen, mouse reporting,
// a full reset, 8-bit controls), under a name that holds an escape, control
// bytes and bytes that are not UTF-8. Every byte the program writes is
// recorded: none of those commands is among them beyond the program's own
// alternate screen, and the pane keeps its title. Their text may show as
// glyphs; only as a command would it act.
TEST_F(TerminalFaults, EscapeSequencesOfAPictureAndANameStayInert)
{
    const std::string hostile =
        "A\x1b]52;c;b3duZWQ=\x07"
        "B\x1b]0;owned\x07"
        "C\x1b]2;owned\x1b\\"
        "D\x1bP+q544e\x1b\\"
        "E\x1b[?1049h"
        "F\x1b[?1000h\x1b[?1006h"
        "G\x1b"
        "c"
        "H\x9b"
        "31m\x9d"
        "0;owned\x9c"
        "I\x90q\x9c\r\n";
    const std::string name = "\x1b]2;owned\x07\x01\x7f\xff\xfe.ans";
    // An author code whose texts are commands too, for the status panel.
    constexpr size_t TEXT_FIELD_BYTES = 30;
    auto field = [](const std::string& text) {
        return text + std::string(TEXT_FIELD_BYTES - text.size(), '\0');
    };
    const std::string record = "\x1a" +
                               field(
                                   "\x1b]2;owned\x07\x1b[?1049h\x1b"
                                   "c\x90q\x9c") +
                               '\0' + field("\x1bP1$r\x1b\\\x1b]52;c;b3duZWQ=\x07") + '\0';
    folder_.write(name, hostile + labelled_rows(3) + record);
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    const std::string recording = folder_.path() + "/" + REPORT + "-output";
    {
        TmuxPane pane(program_then_report(folder_, "'*.ans'"), TmuxPane::DEFAULT_COLUMNS,
                      TmuxPane::DEFAULT_ROWS, recording);
        ASSERT_TRUE(pane.wait_for_text("row 2 of the picture")) << pane.text();
        pane.keys({"S"});
        ASSERT_TRUE(pane.wait_for_text("Filename [")) << pane.text();
        pane.keys({"Escape", "Escape"});
        ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
        EXPECT_EQ(status(), "STATUS=0\n");
        EXPECT_NE(pane.format("pane_title"), "owned");
        expect_terminal_given_back(pane);
        expect_silence();
    }
    const std::string output = file_content(recording);
    ASSERT_NE(output.find("row 2 of the picture"), std::string::npos)
        << "the recording holds the program's output";
    auto count = [&](const std::string& part) {
        size_t found = 0;
        for (size_t at = output.find(part); at != std::string::npos; at = output.find(part, at + 1))
            ++found;
        return found;
    };
    // The program's own title, once, saved and put back: the name as the
    // panel spells it (a '?' for each byte that is not UTF-8), without its
    // control bytes.
    EXPECT_EQ(count("\x1b]2;]2;owned??.ans\x1b\\"), 1u);
    EXPECT_EQ(count("\x1b]"), 1u) << "an operating system command besides the title";
    EXPECT_EQ(count("\x1b[22;2t"), 1u);
    EXPECT_EQ(count("\x1b[23;2t"), 1u);
    EXPECT_EQ(count("\x1bP"), 0u) << "a device control string";
    EXPECT_EQ(count("\x1b"
                    "c"),
              0u)
        << "a full reset";
    EXPECT_EQ(count("\x1b[?1000"), 0u) << "mouse reporting";
    EXPECT_EQ(count("\x1b[?1006"), 0u) << "mouse reporting";
    // The program's own: one switch to the alternate screen and one back.
    EXPECT_EQ(count("\x1b[?1049h"), 1u);
    EXPECT_EQ(count("\x1b[?1049l"), 1u);
    // No 8-bit control (C1) stands outside a UTF-8 sequence.
    for (size_t i = 0; i < output.size(); ++i) {
        auto byte = static_cast<unsigned char>(output[i]);
        if (byte >= 0x80 && byte < 0xA0) {
            ASSERT_GT(i, 0u);
            EXPECT_GE(static_cast<unsigned char>(output[i - 1]), 0x80)
                << "a raw C1 control at byte " << i;
        }
    }
}

// ---- Terminals that are not UTF-8, and terminals that cannot draw.

// Every byte of a recording lies in 00h-7Fh: on a terminal that reads bytes
// one at a time, 80h-9Fh are controls (9Dh starts a command, 9Ch ends it).
void expect_ascii_only(const std::string& output)
{
    for (size_t at = 0; at < output.size(); ++at)
        ASSERT_LT(static_cast<unsigned char>(output[at]), 0x80) << "byte " << at;
}

// In the C locale the picture's glyphs, its title and the name in the last
// words all go out as ASCII; in UTF-8 the same glyphs would carry 9Dh and
// 9Ch (\u255D and \u00DC).
TEST_F(TerminalFaults, OnATerminalThatIsNotUtf8NoByteAbove7FIsSent)
{
    std::string every_high_byte;
    for (int byte = 0x80; byte <= 0xFF; ++byte) every_high_byte += static_cast<char>(byte);
    sauce_fields fields;
    fields.title = "\xc9\xcd\xbc\x9a";  // the glyphs of 9Dh and 9Ch bytes in UTF-8
    folder_.write("picture.ans", labelled_rows(3) + every_high_byte + "\r\n" + sauce_block(fields));
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    const std::string recording = folder_.path() + "/" + REPORT + "-output";
    {
        TmuxPane pane(program_then_report(folder_, "picture.ans", "env LC_ALL=C"),
                      TmuxPane::DEFAULT_COLUMNS, TmuxPane::DEFAULT_ROWS, recording);
        ASSERT_TRUE(pane.wait_for_text("CueaaaaceeeiiiAAEaAooouuyOUcLYPf")) << pane.text();
        EXPECT_EQ(pane.format("pane_title"), "+=+U - Ann (Crew)");
        pane.keys({"Enter"});
        ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
        EXPECT_EQ(status(), "STATUS=0\n");
        expect_terminal_given_back(pane);
    }
    const std::string output = file_content(recording);
    ASSERT_NE(output.find("row 2 of the picture"), std::string::npos);
    expect_ascii_only(output);

    TmuxPane pane(program_then_report(folder_, shell_quoted("\xc3\x9c.ans"), "env LC_ALL=C"));
    ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
    EXPECT_EQ(report("stderr"), "No file matches \"\\u00DC.ans\".\n");
}

// A terminal that cannot position the cursor, or one whose kind is not
// known, gets one line and status 2, and not a byte of the screen.
TEST_F(TerminalFaults, DumbOrUnknownTerminalGetsOneLine)
{
    folder_.write("picture.ans", labelled_rows(3));
    folder_.write("bc3.cfg", GOOD_WALK_SETTINGS);
    for (const char* runner : {"env TERM=dumb", "env -u TERM", "env TERM="}) {
        SCOPED_TRACE(runner);
        const std::string recording = folder_.path() + "/" + REPORT + "-output";
        {
            TmuxPane pane(program_then_report(folder_, "picture.ans", runner),
                          TmuxPane::DEFAULT_COLUMNS, TmuxPane::DEFAULT_ROWS, recording);
            ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
            EXPECT_EQ(status(), "STATUS=2\n");
            expect_terminal_given_back(pane);
        }
        std::string said = report("stderr");
        EXPECT_EQ(said.rfind("brindlecap: ", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("TERM"), std::string::npos) << said;
        EXPECT_EQ(file_content(recording).find('\x1b'), std::string::npos);
    }
}

}  // namespace
