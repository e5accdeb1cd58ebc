// Every real picture of the corpus through the whole program, as a user
// would meet it: started from the command line with a settings file, the
// status panel opened and moved to its limits, the picture scrolled smoothly
// to its end and back, both panels moved to their limits at the bottom of
// the page, the row count toggled with a panel moved about in 50 rows, then
// left with Esc. Each picture runs once per smooth-scroll method; under the
// sanitizers this is where a stray store into text memory or past a buffer
// shows.
//
// The methods differ only in how a row is reached, never in where the viewer
// stands when it waits for a key, so all runs of one picture must show the
// same display at every key and leave the same text memory: a difference is
// either a method that lands elsewhere or a run that depends on more than
// its input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/vga.h"
#include "host/headless/headless_host.h"
#include "program/config/config.h"
#include "program/shell/shell.h"
#include "program/viewer/viewer.h"
#include "program/viewer/viewer_fixture.h"
#include "support/scratch_folder.h"

namespace {

// The page holds 200 rows, so this many single-row moves reach its end from
// any place.
constexpr int ROWS_TO_THE_END = 200;
constexpr int PAGES_TO_THE_END = 20;
// More presses than either panel has places, in both directions.
constexpr int PANEL_COLUMN_PRESSES = 60;
constexpr int PANEL_ROW_PRESSES = 30;

// Where the viewer stood while it waited for one key.
struct key_wait {
    uint16_t display_start;
    uint8_t preset_row_scan;
    int rows;
    bool operator==(const key_wait& other) const
    {
        return display_start == other.display_start && preset_row_scan == other.preset_row_scan &&
               rows == other.rows;
    }
};

// What one run of the program did with one picture.
struct sweep_run {
    int status = -1;
    bool script_ended = false;
    std::vector<key_wait> waits;
    // What the screen showed (glyph and attribute of every visible cell)
    // whenever Esc was about to be read: a panel at its last place, and the
    // picture back at its top before the end.
    std::vector<std::string> screens_at_esc;
    std::vector<uint8_t> text_memory_after;
    std::string closing;
};

std::string visible_screen()
{
    Display display = current_display();
    std::string cells;
    for (int row = 0; row < display.rows; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            cells += static_cast<char>(display.character_at(row, column));
            cells += static_cast<char>(display.attribute_at(row, column));
        }
    }
    return cells;
}

class SweepHost : public HeadlessHost {
public:
    explicit SweepHost(sweep_run& run) : run_(run) {}
    int read_key_byte() override
    {
        run_.waits.push_back(
            {crtc_display_start(), crtc_preset_row_scan(), current_display().rows});
        int key = HeadlessHost::read_key_byte();
        if (key == KEY_ESC) run_.screens_at_esc.push_back(visible_screen());
        return key;
    }

private:
    sweep_run& run_;
};

std::vector<std::string> corpus_files()
{
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(BRINDLECAP_CORPUS, error)) {
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<int> panel_to_its_limits(const std::vector<int>& open_key)
{
    return joined({open_key,
                   repeated(extended(SCAN_RIGHT), PANEL_COLUMN_PRESSES),
                   repeated(extended(SCAN_DOWN), PANEL_ROW_PRESSES),
                   repeated({'K'}, PANEL_COLUMN_PRESSES),
                   repeated({'H'}, PANEL_ROW_PRESSES),
                   {KEY_ESC}});
}

const std::vector<int>& sweep_keys()
{
    static const std::vector<int> keys = joined({
        panel_to_its_limits(extended(SCAN_DEL)),
        repeated(extended(SCAN_DOWN), ROWS_TO_THE_END),
        panel_to_its_limits({'S'}),
        panel_to_its_limits({';'}),
        repeated(extended(SCAN_PGDN), PAGES_TO_THE_END),
        {'M'},
        panel_to_its_limits({'S'}),  // in 50 rows the panels keep to the top 25
        {'M'},
        repeated(extended(SCAN_UP), ROWS_TO_THE_END),
        repeated(extended(SCAN_PGDN), PAGES_TO_THE_END),
        repeated(extended(SCAN_PGUP), PAGES_TO_THE_END),
        {KEY_ESC},
    });
    return keys;
}

class CorpusSweep : public ::testing::Test {
protected:
    // A fresh machine and program, the settings file for `method` (25 rows,
    // no frontend), then the program on the picture with the sweep's keys.
    sweep_run run(const std::string& path, uint8_t method)
    {
        sweep_run result;
        SweepHost host(result);
        attach_host(&host);
        reset_console();
        reset_program_state();
        const char settings[] = {static_cast<char>(method), 0, 0};
        folder_.write("bc3.cfg", std::string(settings, sizeof settings));
        host.add_keys(sweep_keys());
        std::string program = "bc";
        std::string picture = path;
        char* argv[] = {program.data(), picture.data(), nullptr};
        HeadlessOutcome outcome = host.run([&] { result.status = brindlecap_main(2, argv); });
        result.script_ended = outcome.script_ended;
        result.text_memory_after.assign(text_memory(), text_memory() + TEXT_MEMORY_BYTES);
        result.closing = closing_message();
        return result;
    }

    ScratchFolder folder_;
};

TEST_F(CorpusSweep, EveryPictureShowsTheSameWhateverTheMethodAndRun)
{
    const std::vector<std::string> paths = corpus_files();
    if (paths.empty())
        GTEST_SKIP() << "no pictures in " << BRINDLECAP_CORPUS << " (the corpus is not there)";
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        sweep_run first = run(path, VGA_NONE);
        ASSERT_FALSE(first.script_ended) << "the program wanted more keys than the sweep has";
        EXPECT_EQ(first.status, 0);
        EXPECT_EQ(first.closing, "");
        EXPECT_EQ(first.waits.size(), sweep_keys().size());
        for (const key_wait& wait : first.waits) ASSERT_EQ(wait.preset_row_scan, 0);
        // Back at the top for the last Esc, after four panels' Escs.
        ASSERT_EQ(first.screens_at_esc.size(), 5u);
        EXPECT_EQ(first.waits.back().display_start, 0);

        // The status panel of this picture names it, up to the panel's frame,
        // which stays whole.
        const std::string name = std::filesystem::path(path).filename().string();
        constexpr size_t NAME_ROOM = 34;
        constexpr int NAME_COLUMN = 13;
        constexpr int NAME_ROW = 4;
        const uint8_t* name_cells =
            status_panel + ((NAME_ROW - 1) * STATUS_PANEL_COLUMNS + NAME_COLUMN - 1) * CELL_BYTES;
        for (size_t i = 0; i < std::min(name.size(), NAME_ROOM); ++i) {
            EXPECT_EQ(name_cells[i * CELL_BYTES], static_cast<uint8_t>(name[i])) << "name at " << i;
        }
        constexpr uint8_t FRAME_DOT = 0xFA;
        EXPECT_EQ(status_panel[((NAME_ROW - 1) * STATUS_PANEL_COLUMNS + STATUS_PANEL_COLUMNS - 1) *
                               CELL_BYTES],
                  FRAME_DOT);

        for (uint8_t method : {VGA_CHEAP, VGA_GOOD, VGA_NONE}) {
            sweep_run again = run(path, method);
            EXPECT_EQ(again.status, first.status) << "method " << int(method);
            EXPECT_TRUE(again.waits == first.waits)
                << "method " << int(method) << ": waited elsewhere";
            EXPECT_TRUE(again.screens_at_esc == first.screens_at_esc) << "method " << int(method);
            EXPECT_TRUE(again.text_memory_after == first.text_memory_after)
                << "method " << int(method);
        }
    }
}

}  // namespace
