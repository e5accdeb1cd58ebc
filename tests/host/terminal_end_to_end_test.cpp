// The real program in a real terminal: tmux at 80x25, driven with
// send-keys and read with capture-pane, as a user would see it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_folder.h"
#include "support/tmux.h"

namespace {

const std::string EXAMPLES = std::string(BRINDLECAP_SOURCE_DIR) + "/examples";

// The program with its arguments, its process id written to "pid".
std::string launch(const std::string& arguments)
{
    return "sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' " + shell_quoted(BRINDLECAP_BINARY) + " " +
           arguments;
}

// What the shell finds after the program: its status, the terminal's modes.
const std::string REPORT =
    "echo STATUS=$? > status; stty -g > modes-after; stty -a > modes-all; echo DONE; sleep 60";

// The program in the scratch folder, then the report.
std::string program_then_report(const ScratchFolder& folder, const std::string& arguments)
{
    return "cd " + shell_quoted(folder.path()) + " && stty -g > modes-before && " +
           launch(arguments) + "; " + REPORT;
}

// The number a row of the long example starts with, or -1.
int row_label(const std::string& row)
{
    int label = -1;
    return std::sscanf(row.c_str(), "%d \xe2\x94\x82", &label) == 1 ? label : -1;
}

class TerminalEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }
    void write_demo_config() const { folder_.write("bc3.cfg", std::string("\x02\x00\x00", 3)); }
    std::string status() const { return file_content(folder_.path() + "/status"); }

    // The terminal is as the shell had it: same modes, echo and canonical
    // input on, the normal screen, the cursor shown.
    void expect_terminal_given_back(const TmuxPane& tmux) const
    {
        EXPECT_EQ(file_content(folder_.path() + "/modes-after"),
                  file_content(folder_.path() + "/modes-before"));
        std::string modes = file_content(folder_.path() + "/modes-all");
        EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
        EXPECT_NE(modes.find(" icanon "), std::string::npos) << modes;
        EXPECT_EQ(tmux.format("alternate_on"), "0");
        EXPECT_EQ(tmux.format("cursor_flag"), "1");
    }

    ScratchFolder folder_;
};

TEST_F(TerminalEndToEnd, AloneItLeavesTheUsageScreenAndStatusZero)
{
    write_demo_config();
    TmuxPane tmux(program_then_report(folder_, ""));
    ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
    EXPECT_EQ(status(), "STATUS=0\n");
    std::vector<std::string> rows = tmux.rows();
    ASSERT_GE(rows.size(), 21u);
    EXPECT_EQ(rows[0].rfind("Brindlecap v3.0", 0), 0u) << tmux.text();
    EXPECT_EQ(rows[2].rfind("USAGE:", 0), 0u);
    EXPECT_EQ(rows[14].rfind("Press F1 for help while viewing.", 0), 0u);
    // The shell's next output comes below the console cursor's row, 20.
    EXPECT_EQ(rows[20], "DONE");
    EXPECT_NE(tmux.coloured().find("\x1b["), std::string::npos)
        << "the usage screen keeps its colours";
    expect_terminal_given_back(tmux);
}

TEST_F(TerminalEndToEnd, FirstRunShowsTheConfigurationMenu)
{
    TmuxPane tmux(program_then_report(folder_, ""));
    ASSERT_TRUE(tmux.wait_for_text("Config")) << tmux.text();
    EXPECT_EQ(tmux.format("alternate_on"), "1");
    EXPECT_NE(tmux.text().find("VGA Type"), std::string::npos);
    tmux.keys({"q"});
    ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
    EXPECT_TRUE(folder_.exists("bc3.cfg"));
    expect_terminal_given_back(tmux);
}

// Scrolling moves the terminal's rows with its own scrolling; the rows on
// screen must still be the picture's rows, in order.
TEST_F(TerminalEndToEnd, ScrolledPictureShowsConsecutiveRowsAndEndsCleanly)
{
    write_demo_config();
    TmuxPane tmux(program_then_report(folder_, shell_quoted(EXAMPLES + "/2tower.ans")));
    ASSERT_TRUE(tmux.wait_for_text("A river of")) << tmux.text();
    tmux.keys({"Down", "Down", "Down", "PageDown", "Up"});
    std::vector<std::string> rows;
    ASSERT_TRUE(tmux.wait_for([&] {
        std::vector<std::string> before = tmux.rows();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        rows = tmux.rows();
        return rows == before && !rows.empty() && row_label(rows[0]) > 1;
    })) << tmux.text();
    ASSERT_EQ(rows.size(), 25u);
    int top = row_label(rows[0]);
    for (int row = 0; row < 25; ++row) EXPECT_EQ(row_label(rows[row]), top + row) << tmux.text();
    tmux.keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
    EXPECT_EQ(status(), "STATUS=0\n");
    expect_terminal_given_back(tmux);
}

// The hardware cursor stays hidden over every picture, as through the whole
// run: the walk's mode set in 25 or in 50 rows, and an author code's that
// asks for 50, would each show it again.
TEST_F(TerminalEndToEnd, TheCursorStaysHiddenOverEveryPicture)
{
    for (const std::string& settings :
         {std::string("\x02\x00\x00", 3), std::string("\x02\x01\x00", 3)}) {
        SCOPED_TRACE(settings[1] == 0 ? "25 rows" : "50 rows");
        folder_.write("bc3.cfg", settings);
        TmuxPane tmux(program_then_report(folder_, shell_quoted(EXAMPLES + "/1palette.ans") + " " +
                                                       shell_quoted(EXAMPLES + "/3fifty.ans")));
        ASSERT_TRUE(tmux.wait_for_text("sixteen colours")) << tmux.text();
        EXPECT_EQ(tmux.format("cursor_flag"), "0") << "the walk's mode set";
        tmux.keys({"Enter"});
        ASSERT_TRUE(tmux.wait_for_text("row 5 of 50")) << tmux.text();
        EXPECT_EQ(tmux.format("cursor_flag"), "0") << "the author code's mode set";
        tmux.keys({"Escape"});
        ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
        EXPECT_EQ(status(), "STATUS=0\n");
        expect_terminal_given_back(tmux);
    }
}

// What the run has to say comes after the terminal is back, and a file
// name that holds a terminal command (a window title here) stays inert.
TEST_F(TerminalEndToEnd, LastWordsComeAfterTheEndAndNamesStayInert)
{
    write_demo_config();
    TmuxPane tmux(program_then_report(folder_, "\"$(printf 'x\\033]2;owned\\007*.ans')\""));
    ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
    EXPECT_EQ(status(), "STATUS=1\n");
    EXPECT_NE(tmux.text().find("No file matches"), std::string::npos) << tmux.text();
    EXPECT_NE(tmux.format("pane_title"), "owned");
    expect_terminal_given_back(tmux);
}

// A mistyped name after a good one: the picture is shown, and once the
// terminal is back the name that matched nothing is named, status 1.
TEST_F(TerminalEndToEnd, AMistypedNameAmongGoodOnesIsNamedAfterTheRun)
{
    write_demo_config();
    TmuxPane tmux(
        program_then_report(folder_, shell_quoted(EXAMPLES + "/1palette.ans") + " typo.ans"));
    ASSERT_TRUE(tmux.wait_for_text("sixteen colours")) << tmux.text();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
    EXPECT_EQ(status(), "STATUS=1\n");
    EXPECT_NE(tmux.text().find("No file matches \"typo.ans\"."), std::string::npos) << tmux.text();
    expect_terminal_given_back(tmux);
}

// Redirected standard output gets DOS standard output (the "1" key), and
// the terminal still shows the picture.
TEST_F(TerminalEndToEnd, RedirectedStandardOutputGetsTheProgramsOutput)
{
    write_demo_config();
    TmuxPane tmux(
        program_then_report(folder_, shell_quoted(EXAMPLES + "/1palette.ans") + " > out.txt"));
    ASSERT_TRUE(tmux.wait_for_text("sixteen colours")) << tmux.text();
    tmux.keys({"1", "1", "Escape"});
    ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
    EXPECT_EQ(folder_.read("out.txt"), "22");
    expect_terminal_given_back(tmux);
}

// A terminal that grows is drawn again in full: the rows and columns it
// gains show the picture, not blanks.
TEST_F(TerminalEndToEnd, ResizedTerminalIsDrawnAgain)
{
    write_demo_config();
    TmuxPane tmux(program_then_report(folder_, shell_quoted(EXAMPLES + "/2tower.ans")));
    tmux.resize(60, 20);
    ASSERT_TRUE(tmux.wait_for_text("A river of")) << tmux.text();
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_for([&] {
        std::vector<std::string> rows = tmux.rows();
        return rows.size() == 25 && row_label(rows[24]) == 24;
    })) << tmux.text();
    EXPECT_EQ(tmux.rows()[0], "    A river of 190 rows: scroll it with Up and Down, PgUp and PgDn");
    tmux.keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
    expect_terminal_given_back(tmux);
}

// CPU time a process has used, in clock ticks (user and system).
long cpu_ticks(int pid)
{
    std::istringstream stat(file_content("/proc/" + std::to_string(pid) + "/stat"));
    std::string field;
    // Fields 14 and 15 follow the name, which is in parentheses.
    std::getline(stat, field, ')');
    std::vector<std::string> fields;
    while (stat >> field) fields.push_back(field);
    constexpr size_t USER_TIME = 11, SYSTEM_TIME = 12;  // counted after the name
    return fields.size() > SYSTEM_TIME
               ? std::stol(fields[USER_TIME]) + std::stol(fields[SYSTEM_TIME])
               : -1;
}

// Waiting for a key, with nothing blinking, the program sleeps: it must not
// poll or spin. Two seconds of a busy loop would be some 200 ticks.
TEST_F(TerminalEndToEnd, IdleViewerUsesNoProcessor)
{
    constexpr long MOST_TICKS_WHILE_IDLE = 2;
    write_demo_config();
    TmuxPane tmux(program_then_report(folder_, shell_quoted(EXAMPLES + "/2tower.ans")));
    ASSERT_TRUE(tmux.wait_for_text("A river of")) << tmux.text();
    int pid = std::stoi(file_content(folder_.path() + "/pid"));
    long before = cpu_ticks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long after = cpu_ticks(pid);
    ASSERT_GE(before, 0);
    EXPECT_LE(after - before, MOST_TICKS_WHILE_IDLE);
    tmux.keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
}

// A signal that ends the program ends it as the signal's status would, with
// the terminal given back; a fault gives it back before the core.
TEST_F(TerminalEndToEnd, EndingSignalsGiveTheTerminalBack)
{
    struct Case {
        int signal;
        const char* status;  // null: any status (sanitizer builds report faults their own way)
    };
    for (Case c : {Case{SIGTERM, "STATUS=143\n"}, Case{SIGINT, "STATUS=130\n"},
                   Case{SIGHUP, "STATUS=129\n"}, Case{SIGSEGV, nullptr}}) {
        write_demo_config();
        TmuxPane tmux(program_then_report(folder_, shell_quoted(EXAMPLES + "/2tower.ans")));
        ASSERT_TRUE(tmux.wait_for_text("A river of")) << tmux.text();
        ASSERT_EQ(kill(std::stoi(file_content(folder_.path() + "/pid")), c.signal), 0);
        ASSERT_TRUE(tmux.wait_for_text("DONE")) << "signal " << c.signal << "\n" << tmux.text();
        if (c.status != nullptr) {
            EXPECT_EQ(status(), c.status) << "signal " << c.signal;
        }
        expect_terminal_given_back(tmux);
        EXPECT_EQ(tmux.text().find("A river of"), std::string::npos)
            << "the picture left the normal screen alone";
    }
}

// With job control, as in an interactive shell: the stopped program's shell
// finds its terminal sane, and "fg" brings the picture back.
TEST_F(TerminalEndToEnd, StopGivesTheTerminalBackAndContinueTakesItAgain)
{
    write_demo_config();
    TmuxPane tmux("set -m; cd " + shell_quoted(folder_.path()) + " && stty -g > modes-before; " +
                  launch(shell_quoted(EXAMPLES + "/2tower.ans")) +
                  "; stty -a > stopped.part && mv stopped.part modes-stopped; fg; " + REPORT);
    ASSERT_TRUE(tmux.wait_for_text("A river of")) << tmux.text();
    ASSERT_EQ(kill(std::stoi(file_content(folder_.path() + "/pid")), SIGTSTP), 0);
    ASSERT_TRUE(tmux.wait_for([&] { return folder_.exists("modes-stopped"); })) << tmux.text();
    std::string stopped = file_content(folder_.path() + "/modes-stopped");
    EXPECT_NE(stopped.find(" icanon "), std::string::npos) << stopped;
    EXPECT_NE(stopped.find(" echo "), std::string::npos) << stopped;
    ASSERT_TRUE(tmux.wait_for([&] {
        return tmux.format("alternate_on") == "1" &&
               tmux.text().find("A river of") != std::string::npos;
    })) << "taken again and drawn in full\n"
        << tmux.text();
    tmux.keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
    EXPECT_EQ(status(), "STATUS=0\n");
    expect_terminal_given_back(tmux);
}

// ---- A terminal smaller than the screen.

const std::string LAST_ROW_OF_TOWER = "    The end of the river.";

// Settings: Good scrolling, 25 or 50 rows, no frontend.
const std::string GOOD_25 = std::string("\x02\x00\x00", 3);
const std::string GOOD_50 = std::string("\x02\x01\x00", 3);
const std::string CHEAP_25 = std::string("\x01\x00\x00", 3);

// The notice's row is padded with grey blanks, which capture-pane may keep.
bool last_row_is(const TmuxPane& tmux, const std::string& text)
{
    std::vector<std::string> rows = tmux.rows();
    if (rows.empty()) return false;
    std::string last = rows.back();
    last.erase(last.find_last_not_of(' ') + 1);
    return last == text;
}

// Paging to the end shows the picture's last row on every terminal at least
// 80 wide, however short; the notice says once that the terminal is small,
// then gives the row back.
TEST_F(TerminalEndToEnd, PagingDownReachesTheLastRowOnASmallTerminal)
{
    struct Case {
        int columns, rows;
        const std::string* settings;
        const char* notice;
        // The terminal row of the picture's last row: the bounds stop with it
        // on the screen's 25th row, in 50 rows too, and the terminal shows
        // the screen's lowest rows.
        int last_row_at;
    } cases[] = {
        {80, 24, &GOOD_25, "Terminal 80x24 is smaller than the 80x25 screen", 23},
        {80, 40, &GOOD_50, "Terminal 80x40 is smaller than the 80x50 screen", 24 - 10},
        {60, 20, &GOOD_25, "Terminal 60x20 is smaller than the 80x25 screen", 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        folder_.write("bc3.cfg", *c.settings);
        TmuxPane tmux(program_then_report(folder_, shell_quoted(EXAMPLES + "/2tower.ans")),
                      c.columns, c.rows);
        ASSERT_TRUE(tmux.wait_for([&] { return last_row_is(tmux, c.notice); })) << tmux.text();
        ASSERT_TRUE(tmux.wait_for([&] { return row_label(tmux.rows().back()) == c.rows - 1; }))
            << "the notice goes\n"
            << tmux.text();
        EXPECT_EQ(tmux.rows()[0].rfind("    A river of 190 rows", 0), 0u) << "the top first";
        for (int page = 0; page < 20; ++page) tmux.keys({"PageDown"});
        ASSERT_TRUE(tmux.wait_for([&] {
            std::vector<std::string> rows = tmux.rows();
            return static_cast<int>(rows.size()) > c.last_row_at &&
                   rows[c.last_row_at] == LAST_ROW_OF_TOWER;
        })) << tmux.text();
        tmux.keys({"Escape"});
        ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
        EXPECT_EQ(status(), "STATUS=0\n");
    }
}

TEST_F(TerminalEndToEnd, TheNoticeComesAgainAfterAResizeThatLeavesTheTerminalSmall)
{
    write_demo_config();
    TmuxPane tmux(program_then_report(folder_, shell_quoted(EXAMPLES + "/2tower.ans")));
    ASSERT_TRUE(tmux.wait_for_text("A river of")) << tmux.text();
    EXPECT_EQ(tmux.text().find("smaller than"), std::string::npos) << "80x25 is big enough";
    tmux.resize(80, 24);
    ASSERT_TRUE(tmux.wait_for([&] {
        return last_row_is(tmux, "Terminal 80x24 is smaller than the 80x25 screen");
    })) << tmux.text();
    tmux.resize(80, 22);
    ASSERT_TRUE(tmux.wait_for([&] {
        return last_row_is(tmux, "Terminal 80x22 is smaller than the 80x25 screen");
    })) << tmux.text();
    tmux.keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
}

// ---- Keys.

// The rows on the screen once nothing has changed for a while.
std::vector<std::string> still_rows(const TmuxPane& tmux)
{
    std::vector<std::string> rows;
    tmux.wait_for([&] {
        std::vector<std::string> before = tmux.rows();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        rows = tmux.rows();
        return rows == before;
    });
    return rows;
}

// Forty repeats of Down behind a slow Cheap scroll (a row takes 229 ms): the
// picture moves while the key is held and stops soon after, instead of
// working through all forty; an Esc typed behind another run is never lost.
TEST_F(TerminalEndToEnd, AHeldKeyStopsWhenLetGoAndEscBehindItEnds)
{
    constexpr int PRESSES = 40;
    // Far fewer rows than presses: the 1.2 s the key is held moves about
    // five, and a loaded machine may add a few.
    constexpr int MOST_ROWS = PRESSES / 3;
    constexpr auto TERMINAL_REPEAT = std::chrono::milliseconds(30);
    folder_.write("bc3.cfg", CHEAP_25);
    TmuxPane tmux(program_then_report(folder_, shell_quoted(EXAMPLES + "/2tower.ans")));
    ASSERT_TRUE(tmux.wait_for_text("A river of")) << tmux.text();
    tmux.hold("Down", PRESSES, TERMINAL_REPEAT);
    std::vector<std::string> rows = still_rows(tmux);
    ASSERT_FALSE(rows.empty());
    int top = row_label(rows[0]);
    EXPECT_GE(top, 2) << "the held key moves the picture";
    EXPECT_LE(top, MOST_ROWS) << "the repeats were cut\n" << tmux.text();
    tmux.hold("Down", PRESSES, TERMINAL_REPEAT);
    tmux.keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
    EXPECT_EQ(status(), "STATUS=0\n");
    expect_terminal_given_back(tmux);
}

// Ctrl-Z stops the program as in any terminal program, the shell gets a
// sane terminal, and fg brings the picture back.
TEST_F(TerminalEndToEnd, CtrlZSuspendsAndFgBringsThePictureBack)
{
    write_demo_config();
    TmuxPane tmux("set -m; cd " + shell_quoted(folder_.path()) + " && stty -g > modes-before; " +
                  launch(shell_quoted(EXAMPLES + "/2tower.ans")) +
                  "; stty -a > stopped.part && mv stopped.part modes-stopped; fg; " + REPORT);
    ASSERT_TRUE(tmux.wait_for_text("A river of")) << tmux.text();
    tmux.keys({"Down", "C-z"});
    ASSERT_TRUE(tmux.wait_for([&] { return folder_.exists("modes-stopped"); })) << tmux.text();
    EXPECT_NE(file_content(folder_.path() + "/modes-stopped").find(" echo "), std::string::npos);
    ASSERT_TRUE(tmux.wait_for([&] {
        std::vector<std::string> rows = tmux.rows();
        return tmux.format("alternate_on") == "1" && !rows.empty() && row_label(rows[0]) == 1;
    })) << "the picture as it was left\n"
        << tmux.text();
    tmux.keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
    EXPECT_EQ(status(), "STATUS=0\n");
    expect_terminal_given_back(tmux);
}

// ---- Names and standard input on the status panel.

// The terminal's title, for a picture without a SAUCE title, is the name
// as the panel spells it: in the code page, with a '?' for what it lacks.
TEST_F(TerminalEndToEnd, TheStatusPanelAndTheTitleNameAUtf8FileAndStandardInput)
{
    write_demo_config();
    const std::string name =
        "\xC3\xBCn\xC3\xAF"
        "code\xE2\x82\xAC.ans";
    const std::string spelt =
        "\xC3\xBCn\xC3\xAF"
        "code?.ans";
    folder_.write(name, file_content(EXAMPLES + "/1palette.ans"));
    struct Case {
        std::string command;
        std::string shown;
        std::string title;
    } cases[] = {
        {launch(shell_quoted(name)), "Filename [" + spelt, spelt},
        {"cat " + shell_quoted(name) + " | " + launch("-"), "Filename [(stdin)", "(stdin)"},
        {launch("-") + " < " + shell_quoted(name), "Filename [(stdin)", "(stdin)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TmuxPane tmux("cd " + shell_quoted(folder_.path()) + " && " + c.command + "; " + REPORT);
        ASSERT_TRUE(tmux.wait_for_text("sixteen colours")) << tmux.text();
        EXPECT_EQ(tmux.format("pane_title"), c.title);
        tmux.keys({"s"});
        ASSERT_TRUE(tmux.wait_for_text(c.shown)) << tmux.text();
        tmux.keys({"Escape", "Escape"});
        ASSERT_TRUE(tmux.wait_for_text("DONE")) << tmux.text();
        EXPECT_EQ(status(), "STATUS=0\n");
    }
}

}  // namespace
