// What the viewer's tests share: a fresh machine and program per test, a
// scratch folder for picture files, and readable forms of the host's log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/dos.h"
#include "console/vga.h"
#include "formats/ansi.h"
#include "formats/author_code.h"
#include "host/headless/headless_host.h"
#include "program/config/config.h"
#include "program/shell/shell.h"
#include "program/viewer/scrolling.h"
#include "program/viewer/viewer.h"
#include "program/viewer/viewer_state.h"
#include "support/scratch_folder.h"
#include "support/screen.h"

// An extended key as the keyboard gives it: 0, then the scan code.
inline std::vector<int> extended(int scan_code) { return {KEY_EXTENDED, scan_code}; }

inline std::vector<int> repeated(const std::vector<int>& key, int times)
{
    std::vector<int> keys;
    for (int i = 0; i < times; ++i) keys.insert(keys.end(), key.begin(), key.end());
    return keys;
}

inline std::vector<int> joined(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> keys;
    for (const std::vector<int>& part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

// A picture whose line_count is `lines`: each row names itself ("row 7",
// or another word's), so any cell of the page shows where it came from.
inline std::string picture_of_lines(int lines, const std::string& word = "row")
{
    std::string bytes;
    for (int row = 0; row < lines; ++row) bytes += word + " " + std::to_string(row) + "\r\n";
    return bytes;
}

// An XBin of `rows` rows `width` cells wide, each row naming itself as far
// as its width lets it, grey on black.
inline std::string xbin_of_rows(int rows, int width)
{
    std::string file = "XBIN\x1a";
    for (int value : {width, rows}) {
        file += static_cast<char>(value & 0xFF);
        file += static_cast<char>(value >> 8);
    }
    file += std::string("\x10\x00", 2);  // a 16-line font of the card's, no flags
    for (int row = 0; row < rows; ++row) {
        std::string text = "row " + std::to_string(row);
        text.resize(static_cast<size_t>(width), ' ');
        for (char glyph : text) file += std::string{glyph, '\x07'};
    }
    return file;
}

inline std::string with_author_code(const std::string& picture, const std::string& author,
                                    const std::string& description, uint8_t start_mode)
{
    uint8_t author_field[AUTHOR_RECORD_AUTHOR_BYTES] = {};
    uint8_t description_field[AUTHOR_RECORD_DESCRIPTION_BYTES] = {};
    author.copy(reinterpret_cast<char*>(author_field), sizeof author_field);
    description.copy(reinterpret_cast<char*>(description_field), sizeof description_field);
    uint8_t record[AUTHOR_RECORD_BYTES];
    build_author_record(record, author_field, start_mode, description_field, 0);
    return picture + std::string(reinterpret_cast<char*>(record), sizeof record);
}

// The CRT controller's side of the log, one token an event: "W" a retrace
// wait, "D6" a delay of 6 ms, "I08" an index written to 3D4h, "=15" a value
// written to 3D5h, and "S720" a whole display start write (0Dh low, then
// 0Ch high). Keys, frames and output are left out.
inline std::string crt_trace(const std::vector<HostEvent>& events)
{
    std::vector<std::string> tokens;
    for (size_t i = 0; i < events.size(); ++i) {
        const HostEvent& event = events[i];
        auto is_write = [&](size_t at, uint16_t port) {
            return at < events.size() && events[at].kind == EventKind::port_write &&
                   events[at].port == port;
        };
        bool display_start =
            is_write(i, CRTC_INDEX_PORT) && event.value == CRTC_START_ADDRESS_LOW &&
            is_write(i + 1, CRTC_DATA_PORT) && is_write(i + 2, CRTC_INDEX_PORT) &&
            events[i + 2].value == CRTC_START_ADDRESS_HIGH && is_write(i + 3, CRTC_DATA_PORT);
        if (display_start) {
            tokens.push_back("S" + std::to_string(events[i + 3].value << 8 | events[i + 1].value));
            i += 3;
        } else if (event.kind == EventKind::retrace_wait) {
            tokens.push_back("W");
        } else if (event.kind == EventKind::delay) {
            tokens.push_back("D" + std::to_string(event.milliseconds));
        } else if (is_write(i, CRTC_INDEX_PORT)) {
            char index[8];
            std::snprintf(index, sizeof index, "I%02X", event.value);
            tokens.push_back(index);
        } else if (is_write(i, CRTC_DATA_PORT)) {
            tokens.push_back("=" + std::to_string(event.value));
        }
    }
    std::string trace;
    for (const std::string& token : tokens) trace += (trace.empty() ? "" : " ") + token;
    return trace;
}

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_viewer(); }

    // A machine just switched on, the program started in the Good method and
    // 80x25: for each test, and again for each case of a table.
    void fresh_viewer()
    {
        attach_host(&host);
        host.clear_events();
        reset_console();
        reset_program_state();
        viewer_config = {VGA_GOOD, 0, 0};
        scroll_speed = 6;
        fifty_line_mode = 0;
        file_buffer = far_reserve(MAX_PICTURE_BYTES);
        ASSERT_NE(file_buffer, nullptr);
    }

    // Views one file with the keys given. The result of view_file, or -1 when
    // the keys ran out first: the machine then stands as it was while the
    // viewer (or a panel) waited for the next key.
    int view(const std::string& path, const std::vector<int>& keys)
    {
        host.add_keys(keys);
        int result = -1;
        HeadlessOutcome outcome = host.run([&] { result = view_file(path.c_str()); });
        EXPECT_FALSE(outcome.exited);
        return result;
    }

    // A status panel cell's text, columns and rows counted from 1 as the
    // console counts them.
    static std::string panel_text(int column, int row, int length)
    {
        std::string text;
        for (int i = 0; i < length; ++i) {
            uint8_t glyph = panel_cell(column + i, row)[0];
            text += glyph >= 0x20 && glyph < 0x7F ? static_cast<char>(glyph) : '.';
        }
        return text;
    }
    static const uint8_t* panel_cell(int column, int row)
    {
        return status_panel + ((row - 1) * STATUS_PANEL_COLUMNS + (column - 1)) * CELL_BYTES;
    }

    HeadlessHost host;
    ScratchFolder folder;
};
