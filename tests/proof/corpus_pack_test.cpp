// The whole corpus packed as a zip and as a 7z (made here with libarchive's
// writer) and walked through the whole program: each pack must show exactly
// what the folder shows, picture by picture, and name each picture
// "pack:NAME" on its status panel. Under the sanitizers this is where a
// read of a pack outside its bytes would show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/vga.h"
#include "host/headless/headless_host.h"
#include "program/shell/shell.h"
#include "program/viewer/viewer.h"
#include "program/viewer/viewer_state.h"
#include "support/pack_writer.h"
#include "support/scratch_folder.h"

namespace {

// What the program showed at one key wait: the screen, and the start of the
// status panel's Filename field.
struct shown {
    std::string screen;
    std::string panel_name;
};

constexpr int NAME_COLUMN = 13;
constexpr int NAME_ROW = 4;
constexpr size_t NAME_ROOM = 34;

std::string panel_name()
{
    std::string name;
    for (size_t i = 0; i < NAME_ROOM; ++i)
        name += static_cast<char>(
            status_panel[((NAME_ROW - 1) * STATUS_PANEL_COLUMNS + NAME_COLUMN - 1 + i) * CELL_BYTES]);
    return name;
}

class WalkHost : public HeadlessHost {
public:
    int read_key_byte() override
    {
        Display display = current_display();
        std::string cells;
        for (int row = 0; row < display.rows; ++row)
            for (int column = 0; column < SCREEN_COLUMNS; ++column) {
                cells += static_cast<char>(display.character_at(row, column));
                cells += static_cast<char>(display.attribute_at(row, column));
            }
        seen.push_back({cells, panel_name()});
        return HeadlessHost::read_key_byte();
    }
    std::vector<shown> seen;
};

std::vector<std::string> corpus_names()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(BRINDLECAP_CORPUS, error))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<shown> walk(const std::string& specification, size_t pictures, std::string& closing)
{
    WalkHost host;
    attach_host(&host);
    reset_console();
    reset_program_state();
    host.add_keys(std::vector<int>(pictures, KEY_ENTER));
    std::string program = "bc";
    std::string argument = specification;
    char* argv[] = {program.data(), argument.data(), nullptr};
    host.run([&] { brindlecap_main(2, argv); });
    closing = closing_message();
    return host.seen;
}

TEST(CorpusPacks, AZipAndA7zOfTheCorpusShowWhatTheFolderShows)
{
    const std::vector<std::string> names = corpus_names();
    if (names.empty()) GTEST_SKIP() << "no pictures in " << BRINDLECAP_CORPUS << " (the corpus is not there)";
    ScratchFolder folder;
    folder.write("bc3.cfg", std::string("\x01\x00\x00", 3));
    std::vector<pack_member> members;
    for (const std::string& name : names)
        members.push_back({name, file_bytes(std::string(BRINDLECAP_CORPUS) + "/" + name), false});
    ASSERT_TRUE(write_pack("corpus.zip", members));
    ASSERT_TRUE(write_pack("corpus.7z", members));
    members.clear();

    std::string closing;
    const std::vector<shown> from_folder = walk(BRINDLECAP_CORPUS, names.size(), closing);
    ASSERT_EQ(from_folder.size(), names.size());
    EXPECT_EQ(closing, "");
    for (const char* pack : {"corpus.zip", "corpus.7z"}) {
        SCOPED_TRACE(pack);
        const std::vector<shown> from_pack = walk(pack, names.size(), closing);
        ASSERT_EQ(from_pack.size(), names.size());
        EXPECT_EQ(closing, "");
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_TRUE(from_pack[i].screen == from_folder[i].screen) << names[i];
            std::string expected = (std::string(pack) + ":" + names[i]).substr(0, NAME_ROOM);
            EXPECT_EQ(from_pack[i].panel_name.substr(0, expected.size()), expected);
        }
    }
}

}  // namespace
