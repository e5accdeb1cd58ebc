// The adder as a user meets it: the real program in an 80x25 tmux pane, the
// dialogue typed key by key, then the viewer showing the new author code on
// its status panel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/scratch_folder.h"

namespace {

constexpr char PICTURE[] = "\x1b[1;33mHello from the picture\x1b[0m\r\n";
// Good scrolling, 25 rows, no frontend: the viewer starts at once.
constexpr char CONFIGURATION[] = {2, 0, 0};
constexpr auto PANE_TIMEOUT = std::chrono::seconds(10);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);

// A server of our own, so parallel runs and a user's sessions never meet; a
// new one for each run, as a server just told to end may still be going away.
int server_number = 0;

std::string tmux_command(const std::string& arguments)
{
    return "tmux -L brindlecap-author-" + std::to_string(getpid()) + "-" + std::to_string(server_number) + " " +
           arguments + " 2>/dev/null";
}

std::string tmux(const std::string& arguments)
{
    std::string output;
    FILE* pipe = popen(tmux_command(arguments).c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    pclose(pipe);
    return output;
}

// The session the next keys go to: one for each program run.
std::string session;

void type_keys(const std::string& keys) { tmux("send-keys -t " + session + " -l '" + keys + "'"); }
void press(const std::string& key) { tmux("send-keys -t " + session + " " + key); }

// The pane as a user sees it, once it shows `text`; empty when it never does.
std::string pane_showing(const std::string& text)
{
    auto deadline = std::chrono::steady_clock::now() + PANE_TIMEOUT;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string pane = tmux("capture-pane -p -t " + session);
        if (pane.find(text) != std::string::npos) return pane;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return {};
}

// Runs the program in a fresh pane; the shell after it reports its status
// and keeps the pane open to be read.
void start(const ScratchFolder& folder, const std::string& name, const std::string& arguments)
{
    session = name;
    tmux("new-session -d -s " + session + " -x 80 -y 25 \"cd " + folder.path() + " && " + BRINDLECAP_BINARY + " " +
         arguments + "; echo status=\\$?; sleep 60\"");
}

// Ends the server and the panes it holds however the test ends.
struct TmuxServer {
    TmuxServer() { ++server_number; }
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;
    ~TmuxServer() { tmux("kill-server"); }
};

TEST(AuthorEndToEnd, TypedDialogueThenTheViewerShowsIt)
{
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    ScratchFolder folder;
    TmuxServer server;
    folder.write("pic.ans", PICTURE);
    folder.write("bc3.cfg", std::string(CONFIGURATION, sizeof CONFIGURATION));

    start(folder, "adder", "-A pic.ans");
    ASSERT_NE("", pane_showing("Enter author of ansi:"));
    type_keys("Ann Artist");
    press("Enter");
    ASSERT_NE("", pane_showing("Start up in 5>0 or 2>5 lines?"));
    type_keys("2");
    ASSERT_NE("", pane_showing("Enter a description:"));
    type_keys("A yellow greeting");
    press("Enter");
    ASSERT_NE("", pane_showing("Is this an ansimation ?"));
    type_keys("n");
    std::string ended = pane_showing("status=");
    EXPECT_NE(std::string::npos, ended.find("status=0")) << ended;

    std::string record = "\x1a" + std::string("Ann Artist") + std::string(20, '\0') + '\0' +
                         "A yellow greeting" + std::string(13, '\0') + '\0';
    EXPECT_EQ(PICTURE + record, folder.read("pic.ans"));

    start(folder, "viewer", "pic.ans");
    ASSERT_NE("", pane_showing("Hello from the picture"));
    type_keys("S");
    std::string panel = pane_showing("Ann Artist");
    EXPECT_NE(std::string::npos, panel.find("A yellow greeting")) << panel;
    press("Escape");
    press("Escape");
    EXPECT_NE("", pane_showing("status=0"));
}

// The refusal ends the program without putting the user's screen back, so
// the message is still there once the program has ended.
TEST(AuthorEndToEnd, RefusalStaysOnTheScreen)
{
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    ScratchFolder folder;
    TmuxServer server;
    folder.write("bc3.cfg", std::string(CONFIGURATION, sizeof CONFIGURATION));

    start(folder, "refused", "-A .");
    std::string pane = pane_showing("status=");
    EXPECT_NE(std::string::npos, pane.find("Error: file does not exit.")) << pane;
    EXPECT_NE(std::string::npos, pane.find("status=1")) << pane;
}

}  // namespace
