// The fault table for the frontend's file list: the real program in a real
// terminal (tmux, 80x25), its list read off the screen, its status and last
// words read after it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "support/tmux.h"

namespace {

// Cheap scrolling, 25 rows, the frontend on.
const std::string LIST_SETTINGS("\x01\x00\x01", 3);
// The list's first row on the screen (0-based). A row starts after the
// frame's left half block, at column 3; the K column is columns 22-25.
constexpr size_t LIST_FIRST_ROW = 12;
const std::string LIST_LEFT_FRAME = "\u2590";
constexpr size_t SIZE_AFTER_FRAME = 22 - 3;
constexpr size_t K_COLUMN_WIDTH = 4;

class FileListFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        folder_.write("bc3.cfg", LIST_SETTINGS);
    }

    // The program started on `arguments` (for sh), after `feeding` and a
    // pipe when given, its status and standard error kept in the folder
    // once it ends.
    std::string started(const std::string& arguments, const std::string& feeding = "") const
    {
        return "cd " + shell_quoted(folder_.path()) + " && " +
               (feeding.empty() ? "" : feeding + " | ") + shell_quoted(BRINDLECAP_BINARY) + " " +
               arguments + " 2>stderr; echo $? >status; echo DONE; sleep 60";
    }
    std::string status() const { return folder_.read("status"); }
    std::string said() const { return folder_.read("stderr"); }

    // The list's rows while it waits, `count` of them from the first, each
    // from column 3 on.
    static std::vector<std::string> list_rows(const TmuxPane& pane, size_t count)
    {
        std::vector<std::string> rows = pane.rows();
        if (rows.size() < LIST_FIRST_ROW + count) return {};
        std::vector<std::string> list;
        for (size_t row = LIST_FIRST_ROW; row < LIST_FIRST_ROW + count; ++row) {
            size_t frame = rows[row].find(LIST_LEFT_FRAME);
            if (frame == std::string::npos) return {};
            list.push_back(rows[row].substr(frame + LIST_LEFT_FRAME.size()));
        }
        return list;
    }

    ScratchFolder folder_;
};

// The K column holds a file's size in KiB while its digits fit, and then in
// M and G, as the status panel shows a size; it cut the digits off
// (17,470 KiB showed as 1747).
TEST_F(FileListFaults, SizesShowAsTheStatusPanelShowsThem)
{
    constexpr off_t KIB = 1024;
    struct Case {
        const char* name;
        off_t bytes;
        const char* shown;
    } cases[] = {
        {"a.ans", 2, "1   "},
        {"b.ans", 9999 * KIB, "9999"},
        {"c.ans", 10000 * KIB, "10M "},
        {"d.ans", 17470 * KIB, "17M "},
        {"e.ans", 5 * KIB * KIB * KIB, "5G  "},
    };
    // Each file sparse: no disk is used.
    for (const Case& c : cases) ASSERT_EQ(truncate(folder_.write(c.name, "").c_str(), c.bytes), 0);
    TmuxPane pane(started("--list '*.ans'"));
    ASSERT_TRUE(pane.wait_for_text("e.ans")) << pane.text();
    std::vector<std::string> rows = list_rows(pane, std::size(cases));
    ASSERT_EQ(rows.size(), std::size(cases)) << pane.text();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(rows[i].rfind(cases[i].name, 0), 0u) << rows[i];
        EXPECT_EQ(rows[i].substr(SIZE_AFTER_FRAME, K_COLUMN_WIDTH), cases[i].shown) << rows[i];
    }
}

// Standard input is a picture of the list as of the walk: named as the
// status panel names it, its size read, viewed with Enter. The list left it
// out ("No file matches" and status 1 for `-` alone).
TEST_F(FileListFaults, StandardInputIsAPictureOfTheList)
{
    folder_.write("a.ans", "A FILE");
    for (const char* arguments : {"-", "--list a.ans -"}) {
        SCOPED_TRACE(arguments);
        TmuxPane pane(started(arguments, "printf 'FROM PIPE\\r\\n'"));
        ASSERT_TRUE(pane.wait_for_text("(stdin)")) << pane.text();
        std::vector<std::string> rows = list_rows(pane, 2);
        ASSERT_EQ(rows.size(), 2u) << pane.text();
        const std::string& row = rows[std::string(arguments) == "-" ? 0 : 1];
        EXPECT_EQ(row.rfind("(stdin)", 0), 0u) << row;
        EXPECT_EQ(row.substr(SIZE_AFTER_FRAME, K_COLUMN_WIDTH), "1   ") << row;
        pane.keys({"End", "Enter"});
        ASSERT_TRUE(pane.wait_for_text("FROM PIPE")) << pane.text();
        pane.keys({"Escape"});
        ASSERT_TRUE(pane.wait_for_text("Filename")) << "the list again\n" << pane.text();
        pane.keys({"Escape"});
        ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
        EXPECT_EQ(status(), "0\n");
        EXPECT_EQ(said(), "");
    }
}

// What the list cannot show is named once the run is over, as the walk
// names it: a name that matches nothing (with status 1), a pack named on
// the command line that cannot be read (with why, not "No file matches"),
// and a file of a folder that cannot be opened, whose row says why and
// which Enter passes by. The list said nothing of the first and the last,
// and ended with 0.
TEST_F(FileListFaults, WhatTheListCannotShowIsNamedAfterTheRun)
{
    folder_.write("a.ans", "A FILE");
    const std::string broken = "PK\x03\x04 cut short";
    folder_.write("broken.zip", broken);
    std::filesystem::create_directory(folder_.path() + "/art");
    folder_.write("art/a.ans", "A FILE");
    folder_.write("art/broken.zip", broken);
    const std::string damaged = "a damaged pack (Truncated ZIP file header)";
    struct Case {
        const char* arguments;
        const char* shown;  // what the list area shows once it waits
        std::string said;
        const char* status;
    } cases[] = {
        {"--list a.ans typo.ans", "a.ans", "No file matches \"typo.ans\".\n", "1\n"},
        {"--list broken.zip", "No file matches.",
         "Could not read the folder \"broken.zip\": " + damaged + ".\n", "1\n"},
        {"--list art", "broken.zip", "Could not open \"art/broken.zip\": " + damaged + ".\n",
         "0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TmuxPane pane(started(c.arguments));
        ASSERT_TRUE(pane.wait_for_text(c.shown)) << pane.text();
        if (std::string(c.shown) == "broken.zip") {
            std::vector<std::string> rows = list_rows(pane, 2);
            ASSERT_EQ(rows.size(), 2u) << pane.text();
            EXPECT_NE(rows[1].find("a damaged pack"), std::string::npos) << rows[1];
            pane.keys({"End", "Enter", "Home"});
            ASSERT_TRUE(pane.wait_for([&] { return list_rows(pane, 2) == rows; }))
                << "the list stays, the first row chosen again\n"
                << pane.text();
        }
        pane.keys({"Escape"});
        ASSERT_TRUE(pane.wait_for_text("DONE")) << pane.text();
        EXPECT_EQ(said(), c.said);
        EXPECT_EQ(status(), c.status);
    }
}

}  // namespace
