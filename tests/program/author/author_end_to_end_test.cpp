// The adder as a user meets it: the real program in an 80x25 tmux pane, the
// dialogue typed key by key, then the viewer showing the new author code on
// its status panel.
#include <gtest/gtest.h>

#include <string>

#include "support/scratch_folder.h"
#include "support/tmux.h"

namespace {

constexpr char PICTURE[] = "\x1b[1;33mHello from the picture\x1b[0m\r\n";
// Good scrolling, 25 rows, no frontend: the viewer starts at once.
constexpr char CONFIGURATION[] = {2, 0, 0};

// The program in the folder; the shell after it reports its status and
// keeps the pane open to be read.
std::string program_in(const ScratchFolder& folder, const std::string& arguments)
{
    return "cd " + shell_quoted(folder.path()) + " && " + shell_quoted(BRINDLECAP_BINARY) + " " +
           arguments + "; echo status=$?; sleep 60";
}

class AuthorEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        folder.write("bc3.cfg", std::string(CONFIGURATION, sizeof CONFIGURATION));
    }
    ScratchFolder folder;
};

TEST_F(AuthorEndToEnd, TypedDialogueThenTheViewerShowsIt)
{
    folder.write("pic.ans", PICTURE);
    {
        TmuxPane adder(program_in(folder, "-A pic.ans"));
        ASSERT_TRUE(adder.wait_for_text("Enter author of ansi:")) << adder.text();
        adder.type("Ann Artist");
        adder.keys({"Enter"});
        ASSERT_TRUE(adder.wait_for_text("Start up in 5>0 or 2>5 lines?")) << adder.text();
        adder.type("2");
        ASSERT_TRUE(adder.wait_for_text("Enter a description:")) << adder.text();
        adder.type("A yellow greeting");
        adder.keys({"Enter"});
        ASSERT_TRUE(adder.wait_for_text("Is this an ansimation ?")) << adder.text();
        adder.type("n");
        ASSERT_TRUE(adder.wait_for_text("status=")) << adder.text();
        EXPECT_NE(std::string::npos, adder.text().find("status=0")) << adder.text();
    }

    std::string record = "\x1a" + std::string("Ann Artist") + std::string(20, '\0') + '\0' +
                         "A yellow greeting" + std::string(13, '\0') + '\0';
    EXPECT_EQ(PICTURE + record, folder.read("pic.ans"));

    TmuxPane viewer(program_in(folder, "pic.ans"));
    ASSERT_TRUE(viewer.wait_for_text("Hello from the picture")) << viewer.text();
    viewer.type("S");
    ASSERT_TRUE(viewer.wait_for_text("Ann Artist")) << viewer.text();
    EXPECT_NE(std::string::npos, viewer.text().find("A yellow greeting")) << viewer.text();
    viewer.keys({"Escape", "Escape"});
    EXPECT_TRUE(viewer.wait_for_text("status=0")) << viewer.text();
}

// The refusal ends the program without putting the user's screen back, so
// the message is still there once the program has ended.
TEST_F(AuthorEndToEnd, RefusalStaysOnTheScreen)
{
    TmuxPane pane(program_in(folder, "-A ."));
    ASSERT_TRUE(pane.wait_for_text("status=")) << pane.text();
    EXPECT_NE(std::string::npos, pane.text().find("Error: file does not exit.")) << pane.text();
    EXPECT_NE(std::string::npos, pane.text().find("status=1")) << pane.text();
}

}  // namespace
