// iCE pictures in a real 24-bit terminal: tmux at 80x25, read with
// capture-pane. Bright backgrounds show and nothing blinks; the picture's
// title is the terminal's while it is shown, and the user's afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/sauce_block.h"
#include "support/scratch_folder.h"
#include "support/tmux.h"

namespace {

// Longer than two blink phases of 16 frames at 70 Hz.
constexpr auto BLINK_WATCH = std::chrono::milliseconds(700);
constexpr int WATCHES = 4;
const std::string BRIGHT_WHITE_BACKGROUND = "48;2;255;255;255";

std::string view_command(const ScratchFolder& folder, const std::string& picture)
{
    return "cd " + shell_quoted(folder.path()) + " && printf '\\002\\000\\000' > bc3.cfg && " +
           "COLORTERM=truecolor " + shell_quoted(BRINDLECAP_BINARY) + " " + shell_quoted(picture) +
           "; echo DONE; sleep 60";
}

// The same coloured screen at every look over a few blink phases.
bool steady(const TmuxPane& pane, const std::string& first)
{
    for (int look = 0; look < WATCHES; ++look) {
        std::this_thread::sleep_for(BLINK_WATCH / WATCHES);
        if (pane.coloured() != first) return false;
    }
    return true;
}

class SauceEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }
    ScratchFolder folder_;
};

TEST_F(SauceEndToEnd, AnIcePictureShowsBrightBackgroundsWithoutBlinkAndItsTitle)
{
    sauce_fields fields;
    fields.flags = 0x01;
    folder_.write("ice.ans", "\x1b[5;47;30mBRIGHT\x1b[0m\r\n" + sauce_block(fields));
    TmuxPane pane(view_command(folder_, "ice.ans"));
    ASSERT_TRUE(pane.wait_for_text("BRIGHT")) << pane.text();
    std::string shown = pane.coloured();
    EXPECT_NE(shown.find(BRIGHT_WHITE_BACKGROUND), std::string::npos) << shown;
    EXPECT_TRUE(steady(pane, shown)) << "nothing blinks";
    EXPECT_EQ(pane.format("pane_title"), "Title \xe2\x80\x94 Ann (Crew)");
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
    EXPECT_NE(pane.format("pane_title"), "Title \xe2\x80\x94 Ann (Crew)")
        << "the user's title back";
}

bool shows_bright_background(const std::string& coloured)
{
    for (const char* colour :
         {"48;2;85;85;85", "48;2;85;85;255", "48;2;85;255;85", "48;2;85;255;255", "48;2;255;85;85",
          "48;2;255;85;255", "48;2;255;255;85", "48;2;255;255;255"})
        if (coloured.find(colour) != std::string::npos) return true;
    return false;
}

// Each picture is paged down until a bright background shows.
TEST_F(SauceEndToEnd, CorpusIcePictures)
{
    constexpr int MOST_PAGES = 20;
    for (const char* file : {"raa__demo__ansi__CT-DIE_HARD.ANS", "raa__demo__ansi__CT-PIXELS.ANS",
                             "raa__demo__ansi__DW-FACES.ANS", "adv__adverts__xibalba1.ans"}) {
        SCOPED_TRACE(file);
        std::string path = std::string(BRINDLECAP_CORPUS) + "/" + file;
        if (file_content(path).empty()) GTEST_SKIP() << "no corpus at " << BRINDLECAP_CORPUS;
        TmuxPane pane(view_command(folder_, path));
        ASSERT_TRUE(
            pane.wait_for([&] { return pane.coloured().find("48;2;") != std::string::npos; }));
        for (int page = 0; page < MOST_PAGES && !shows_bright_background(pane.coloured()); ++page) {
            std::string before = pane.coloured();
            pane.keys({"PgDn"});
            pane.wait_for([&] { return pane.coloured() != before; });
        }
        // A smooth scroll may still be moving: wait until two looks agree.
        std::string shown;
        pane.wait_for([&] {
            shown = pane.coloured();
            std::this_thread::sleep_for(BLINK_WATCH / WATCHES);
            return pane.coloured() == shown;
        });
        EXPECT_TRUE(shows_bright_background(shown)) << pane.text();
        EXPECT_TRUE(steady(pane, shown)) << "nothing blinks";
        pane.keys({"Escape"});
        ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
    }
}

}  // namespace
