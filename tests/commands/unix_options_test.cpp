// The command line as a Unix user types it, run on the real binary with and
// without a terminal: status, standard output and standard error.
#include <gtest/gtest.h>

#include <string>

#include "support/scratch_folder.h"
#include "support/tmux.h"

namespace {

struct outcome {
    std::string status;
    std::string out;
    std::string err;
};

// Runs the program in a session of its own, so that it has no terminal to
// open, with nothing on standard input.
outcome run_without_terminal(const ScratchFolder& folder, const std::string& arguments,
                             const std::string& environment = "")
{
    std::string status = command_output(
        "cd " + shell_quoted(folder.path()) + " && env " + environment + " setsid -w " +
        shell_quoted(BRINDLECAP_BINARY) + " " + arguments + " </dev/null >out 2>err; echo $?");
    return {status, folder.read("out"), folder.read("err")};
}

// As much of `text` as `start` is long; all of it when `start` is empty,
// which asks for nothing at all.
std::string starting(const std::string& text, const std::string& start)
{
    return start.empty() ? text : text.substr(0, start.size());
}

const std::string HELP_START = "Usage: brindlecap [OPTION]... [FILESPEC | FOLDER | -]...";

TEST(UnixOptions, AnsweredWithoutATerminal)
{
    struct Case {
        const char* arguments;
        const char* status;
        std::string out_start;  // standard output begins with this
        std::string err;        // and standard error; empty: nothing at all
    } cases[] = {
        {"--help", "0\n", HELP_START, ""},
        {"-h", "0\n", HELP_START, ""},
        {"--help ignored.ans", "0\n", HELP_START, ""},
        {"--version", "0\n", "brindlecap 3.0\n", ""},
        {"--frob", "2\n", "", "brindlecap: unknown option \"--frob\"; see brindlecap --help\n"},
        {"--HELP", "2\n", "", "brindlecap: unknown option \"--HELP\"; see brindlecap --help\n"},
        {"\"$(printf -- '--x\\033]2;t\\007')\"", "2\n", "",
         "brindlecap: unknown option \"--x\\x1B]2;t\\x07\"; see brindlecap --help\n"},
        // Everything else is the program's, which needs the terminal.
        {"pic.ans", "2\n", "", "brindlecap: "},
        {"-- pic.ans", "2\n", "", "brindlecap: "},
        {"-C", "2\n", "", "brindlecap: "},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        outcome result = run_without_terminal(folder, c.arguments);
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(starting(result.out, c.out_start), c.out_start);
        EXPECT_EQ(starting(result.err, c.err), c.err);
    }
}

// BRINDLECAP_OPTIONS is read before the command line by every program, and
// the dispatch on the first argument still sees the command line's words.
TEST(UnixOptions, TheVariableIsReadFirstAndHoldsOnlyOptions)
{
    struct Case {
        const char* variable;
        const char* arguments;
        const char* status;
        std::string out_start;
        std::string err;
    } cases[] = {
        {"--list --preview=9", "--help", "0\n", HELP_START, ""},
        {"--preview=10", "--version", "0\n", "brindlecap 3.0\n", ""},
        // A mistake in the variable is named, and blocks every command but
        // the two that must always answer: the help it sends the user to,
        // and the version.
        {"--help", "--version", "0\n", "brindlecap 3.0\n",
         "brindlecap: unknown option \"--help\" in BRINDLECAP_OPTIONS; see brindlecap --help\n"},
        {"--preview=0", "--modern --version", "0\n", "brindlecap 3.0\n",
         "brindlecap: option --preview needs milliseconds from 1 to 1000 (in BRINDLECAP_OPTIONS); "
         "see brindlecap --help\n"},
        {"--frob", "--help", "0\n", HELP_START,
         "brindlecap: unknown option \"--frob\" in BRINDLECAP_OPTIONS; see brindlecap --help\n"},
        {"--frob", "-h", "0\n", HELP_START, "brindlecap: unknown option \"--frob\""},
        {"--frob", "--info x.ans", "2\n", "",
         "brindlecap: unknown option \"--frob\" in BRINDLECAP_OPTIONS; see brindlecap --help\n"},
        {"--frob", "--list=1 --help", "2\n", "", "brindlecap: unknown option \"--frob\""},
        {"--list", "--list=1 x.ans", "2\n", "",
         "brindlecap: option --list takes no value; see brindlecap --help\n"},
        {"--list", "--preview --frob", "2\n", "",
         "brindlecap: unknown option \"--frob\"; see brindlecap --help\n"},
        // The sibling programs read it too.
        {"--frob", "--png x.ans", "2\n", "",
         "brindlecap: unknown option \"--frob\" in BRINDLECAP_OPTIONS; see brindlecap --help\n"},
        {"--list", "--png", "2\n", "", "brindlecap: no picture named"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        outcome result = run_without_terminal(
            folder, c.arguments, std::string("BRINDLECAP_OPTIONS=") + shell_quoted(c.variable));
        SCOPED_TRACE(std::string(c.variable) + " | " + c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(starting(result.out, c.out_start), c.out_start);
        EXPECT_EQ(starting(result.err, c.err), c.err);
    }
}

TEST(UnixOptions, HelpTellsTheKeysAndWhereSettingsLive)
{
    ScratchFolder folder;
    std::string help = run_without_terminal(folder, "--help").out;
    for (const char* part : {"PgDn", "Esc", "Ctrl-Z", "bc3.cfg", "-C", "-A FILE", "--version"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    EXPECT_FALSE(folder.exists("bc3.cfg")) << "no settings made";
}

// In a terminal the options leave it alone: no alternate screen, no picture.
TEST(UnixOptions, InATerminalTheyPrintAndLeaveTheScreenAlone)
{
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    ScratchFolder folder;
    TmuxPane tmux("cd " + shell_quoted(folder.path()) + "; " + shell_quoted(BRINDLECAP_BINARY) +
                  " --version; " + shell_quoted(BRINDLECAP_BINARY) +
                  " --nope; echo STATUS=$?; sleep 60");
    ASSERT_TRUE(tmux.wait_for_text("STATUS=")) << tmux.text();
    std::vector<std::string> rows = tmux.rows();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "brindlecap 3.0");
    EXPECT_EQ(rows[1], "brindlecap: unknown option \"--nope\"; see brindlecap --help");
    EXPECT_EQ(rows[2], "STATUS=2");
}

// What `make install` does, into a scratch prefix: the program runs from
// there, and the man page is where man looks for it.
TEST(Install, TheProgramAndItsManPageGoUnderThePrefix)
{
    ScratchFolder prefix;
    std::string binary = BRINDLECAP_BINARY;
    std::string build = binary.substr(0, binary.rfind('/'));
    std::string log = command_output("cmake --install " + shell_quoted(build) + " --prefix " +
                                     shell_quoted(prefix.path()));
    ASSERT_TRUE(prefix.exists("bin/brindlecap")) << log;
    EXPECT_EQ(command_output(shell_quoted(prefix.path() + "/bin/brindlecap") + " --version"),
              "brindlecap 3.0\n");
    std::string page = prefix.read("share/man/man1/brindlecap.1");
    for (const char* section : {".SH SYNOPSIS", ".SH OPTIONS", ".SH FILES", ".SH EXIT STATUS",
                                ".SH SEE ALSO", "\\-\\-help", "bc3.cfg"})
        EXPECT_NE(page.find(section), std::string::npos) << section;
}

}  // namespace
