// Every real picture of the corpus through the whole viewer: the status
// panel, scrolled to the end and back in the Cheap method, the row count
// toggled, both panels moved to their limits. Run under the sanitizers this
// is where a stray store into text memory or past a buffer shows.
#include <algorithm>
#include <filesystem>

#include "viewer_fixture.h"

namespace {

using Corpus = ViewerTest;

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

std::vector<int> panel_to_its_limits(int open_key)
{
    return joined({{open_key}, repeated(extended(SCAN_RIGHT), 60), repeated(extended(SCAN_DOWN), 30),
                   repeated({'K'}, 60), repeated({'H'}, 30), {KEY_ESC}});
}

TEST_F(Corpus, EveryPictureViewedScrolledAndPanelled)
{
    const std::vector<std::string> paths = corpus_files();
    if (paths.empty()) GTEST_SKIP() << "no pictures in " << BRINDLECAP_CORPUS << " (the corpus is not there)";
    const std::vector<int> keys = joined({
        panel_to_its_limits('S'),
        repeated(extended(SCAN_PGDN), 20),
        repeated(extended(SCAN_DOWN), 3),
        panel_to_its_limits(';'),
        repeated({'M'}, 2),
        repeated(extended(SCAN_UP), 3),
        repeated(extended(SCAN_PGUP), 20),
        {KEY_ESC},
    });
    for (const std::string& path : paths) {
        SetUp();
        viewer_config.vga_type = VGA_CHEAP;
        scroll_speed = 4;
        ASSERT_EQ(view(path, keys), 1) << path;
        EXPECT_EQ(crtc_display_start(), 0) << path;
        EXPECT_EQ(crtc_preset_row_scan(), 0) << path;
        std::string name = std::filesystem::path(path).filename().string();
        // The name as far as the panel's frame, which stays.
        constexpr size_t NAME_ROOM = 34;
        size_t shown = std::min(name.size(), NAME_ROOM);
        EXPECT_EQ(panel_text(13, 4, static_cast<int>(shown)), name.substr(0, shown)) << path;
        EXPECT_EQ(panel_cell(STATUS_PANEL_COLUMNS, 4)[0], 0xFA) << path;
    }
}

}  // namespace
