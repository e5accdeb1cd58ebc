// The resumable interpreter's two readings side by side: for each kind of
// sequence of later art, what the exact reading makes of it (its bytes as
// text, its numbers one at a time) and what the modern reading makes of it.
// Each case shows the first rows of the page (see page_row) and the
// attribute of the cell holding the probe glyph "X".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/ansi_stream.h"
#include "formats/page_text.h"

namespace {

#define ESC "\x1b"

constexpr int NO_PROBE = -1;
constexpr int ROWS_SHOWN = 3;

struct reading_case {
    const char* name;
    std::string data;
    std::string exact;  // rows 0-2 as page_rows shows them
    int exact_probe;    // attribute of the "X" cell, or NO_PROBE
    std::string modern;
    int modern_probe;
    uint8_t modern_later_art;  // LATER_ART_* bits the modern reading reports
};

std::ostream& operator<<(std::ostream& os, const reading_case& c) { return os << c.name; }

// A row's cells as text: an untouched cell ".", an erased one (00h, 00h)
// "_", a cell with character 00h and another attribute "0", a glyph as
// itself; trailing untouched cells left off, rows joined with "|".
std::string page_rows(const std::vector<uint8_t>& page)
{
    std::string out;
    for (int row = 0; row < ROWS_SHOWN; ++row) {
        std::string text;
        for (int column = 0; column < PAGE_COLUMNS; ++column) {
            const uint8_t ch = page[row * PAGE_ROW_BYTES + column * 2];
            const uint8_t at = page[row * PAGE_ROW_BYTES + column * 2 + 1];
            if (ch == page_text::FILL_CHARACTER && at == page_text::FILL_ATTRIBUTE) text += '.';
            else if (ch == 0) text += at == 0 ? '_' : '0';
            else text += static_cast<char>(ch);
        }
        text.erase(text.find_last_not_of('.') + 1);
        out += (row > 0 ? "|" : "") + text;
    }
    out.erase(out.find_last_not_of('|') + 1);
    return out;
}

int probe_attribute(const std::vector<uint8_t>& page)
{
    for (int i = 0; i < PAGE_BYTES; i += 2) {
        if (page[i] == 'X') return page[i + 1];
    }
    return NO_PROBE;
}

struct outcome {
    std::string rows;
    int probe;
    uint8_t later_art;
};

outcome read_as(ansi_reading reading, const std::string& data, size_t piece)
{
    std::vector<uint8_t> page = page_text::filled_page();
    ansi_state state;
    ansi_start(state, reading, page.data(), PAGE_ROWS);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    for (size_t at = 0; at < data.size(); at += piece) {
        ansi_feed(state, bytes + at, std::min(piece, data.size() - at));
    }
    return {page_rows(page), probe_attribute(page), state.later_art};
}

const std::vector<reading_case> CASES = {
    // CSI with private or intermediate bytes: consumed, nothing more.
    {"private_autowrap", ESC "[?7hX", "7hX", 0x07, "X", 0x07, LATER_ART_SEQUENCES},
    {"private_autowrap_off", ESC "[?7lX", "7lX", 0x07, "X", 0x07, LATER_ART_SEQUENCES},
    {"private_blink_mode", ESC "[?33hAX", "33hAX", 0x07, "AX", 0x07, LATER_ART_SEQUENCES},
    {"private_blink_mode_off", ESC "[?33lX", "33lX", 0x07, "X", 0x07, LATER_ART_SEQUENCES},
    {"equals_private", ESC "[=5hX", "5hX", 0x07, "X", 0x07, LATER_ART_SEQUENCES},
    {"greater_private", ESC "[>cX", "cX", 0x07, "X", 0x07, LATER_ART_SEQUENCES},
    {"intermediate_byte", ESC "[1 qX", "qX", 0x07, "X", 0x07, LATER_ART_SEQUENCES},
    {"colon_subparameters", ESC "[38:5:4mX", "5:4mX", 0x07, "X", 0x07, LATER_ART_SEQUENCES},
    // Empty parameters: the command's default.
    {"empty_first_position", ESC "[;5HX", "5HX", 0x07, "....X", 0x07, LATER_ART_SEQUENCES},
    {"empty_second_position", ESC "[3;HX", "|" + std::string(79, '.') + "X", 0x07, "||X", 0x07,
     0},
    {"empty_sgr_resets", ESC "[1;31m" ESC "[mX", "X", 0x0C, "X", 0x07, 0},
    {"empty_middle_sgr", ESC "[1;;34mX", "X", 0x01, "X", 0x01, 0},
    {"empty_move", "AB" ESC "[;CX", "ABCX", 0x07, "AB.X", 0x07, LATER_ART_SEQUENCES},
    // f as H.
    {"f_positions", ESC "[2;3fX", "X", 0x07, "|..X", 0x07, 0},
    // J: 2J clears the page and homes; 0J and 1J erase.
    {"clear_page", "AB\nCD" ESC "[2JX", "XB|CD", 0x07,
     "X" + std::string(79, '_') + "|" + std::string(80, '_'), 0x07, 0},
    {"erase_to_screen_end", "ABC\nDE" ESC "[A" ESC "[0J", "ABC|DE", NO_PROBE, "AB" + std::string(78, '_') + "|" + std::string(80, '_') + "|" + std::string(80, '_'), NO_PROBE, 0},
    {"erase_to_screen_start", "ABC\nDEF" ESC "[D" ESC "[1JX", "XBC|DEF", 0x07,
     std::string(80, '_') + "|__X", 0x07, 0},
    // K: to the row's end (attributes kept in the exact reading), to its
    // start, the whole row.
    {"erase_to_row_end", "ABC" ESC "[2D" ESC "[K", "A" + std::string(79, '0'), NO_PROBE, "A" + std::string(79, '_'),
     NO_PROBE, 0},
    {"erase_to_row_start", "ABC" ESC "[D" ESC "[1K", "AB" + std::string(78, '0'), NO_PROBE, "___", NO_PROBE, 0},
    {"erase_row", "ABC" ESC "[2D" ESC "[2K", "A" + std::string(79, '0'), NO_PROBE, std::string(80, '_'), NO_PROBE, 0},
    // Bright colours 90-97 and 100-107.
    {"bright_foreground", ESC "[91mX", "X", 0x07, "X", 0x0C, LATER_ART_COLOURS},
    {"bright_background", ESC "[104mX", "X", 0x07, "X", 0x97, LATER_ART_COLOURS},
    // 256 and 24-bit colours: the nearest of sixteen, never blink.
    {"palette_red", ESC "[38;5;196mX", "X", 0x87, "X", 0x04, LATER_ART_COLOURS},
    {"palette_bright_cyan", ESC "[38;5;14mX", "X", 0x87, "X", 0x0B, LATER_ART_COLOURS},
    {"palette_grey_background", ESC "[48;5;244mX", "X", 0x87, "X", 0x77, LATER_ART_COLOURS},
    {"rgb_yellow", ESC "[38;2;255;255;85mX", "X", 0x07, "X", 0x0E, LATER_ART_COLOURS},
    {"rgb_background_after_bold", ESC "[1;48;2;0;0;170mX", "X", 0x07, "X", 0x1F,
     LATER_ART_COLOURS},
    {"t_foreground", ESC "[1;255;85;255tX", "X", 0x07, "X", 0x0D, LATER_ART_COLOURS},
    {"t_background", ESC "[0;0;170;0tX", "X", 0x07, "X", 0x27, LATER_ART_COLOURS},
    // SGR 7, 22, 25, 27, 39, 49.
    {"reverse", ESC "[1;34;42m" ESC "[7mX", "X", 0x29, "X", 0x92, 0},
    {"bold_and_blink_off", ESC "[1;5;31m" ESC "[22;25mX", "X", 0x8C, "X", 0x04, 0},
    {"reverse_off", ESC "[7;31m" ESC "[27mX", "X", 0x04, "X", 0x04, 0},
    {"default_colours", ESC "[31;44m" ESC "[39;49mX", "X", 0x14, "X", 0x07, 0},
    // ESC 7 and ESC 8.
    {"save_and_restore", "AB" ESC "7CD" ESC "8X", "AB.D", NO_PROBE, "ABXD", 0x07,
     LATER_ART_SEQUENCES},
    // Strings: consumed whole, to BEL or ESC \.
    {"osc_title", ESC "]0;title\aX", "itle\aX", 0x07, "X", 0x07, LATER_ART_SEQUENCES},
    {"dcs_sixel", ESC "Pq#0;2;0;0;0#0~~-" ESC "\\X", "#0;2;0;0;0#0~~-", NO_PROBE, "X", 0x07,
     LATER_ART_SEQUENCES},
    {"apc", ESC "_Gf=100;AAAA" ESC "\\X", "f=100;AAAA", NO_PROBE, "X", 0x07, LATER_ART_SEQUENCES},
    {"pm_and_sos", ESC "^note\a" ESC "Xnote" ESC "\\X", "ote\aote", NO_PROBE, "X", 0x07,
     LATER_ART_SEQUENCES},
    {"string_cut_by_a_sequence", ESC "]2;t" ESC "[31mX", "X", 0x04, "X", 0x04,
     LATER_ART_SEQUENCES},
    // Everything else as the exact reading.
    {"return_return_is_a_glyph", "A\r\rX", "A\rX", 0x07, "A\rX", 0x07, 0},
    // A backspace to column -1 puts the next glyph at the end of the row above.
    {"line_feed_backspace_tab", "AB\nC\b\tX", "AB" + std::string(77, '.') + "X|C", 0x07,
     "AB" + std::string(77, '.') + "X|C", 0x07, 0},
    {"end_of_picture", "A\x1a" "X", "A", NO_PROBE, "A", NO_PROBE, 0},
    {"end_of_picture_in_a_string", ESC "]x\x1a" "X", "", NO_PROBE, "", NO_PROBE,
     LATER_ART_SEQUENCES},
    {"wrap_at_80", std::string(80, 'A') + "X", std::string(80, 'A') + "|X", 0x07,
     std::string(80, 'A') + "|X", 0x07, 0},
    {"ice_blink_exact_sgr", ESC "[5;1;33;44mX", "X", 0x9E, "X", 0x9E, 0},
};

class Readings : public ::testing::TestWithParam<reading_case> {};

TEST_P(Readings, both_readings_whole_and_byte_by_byte)
{
    const reading_case& c = GetParam();
    for (size_t piece : {c.data.size() + 1, size_t{1}}) {
        const outcome exact = read_as(ansi_reading::exact, c.data, piece);
        EXPECT_EQ(exact.rows, c.exact) << "exact, pieces of " << piece;
        EXPECT_EQ(exact.probe, c.exact_probe) << "exact, pieces of " << piece;
        EXPECT_EQ(exact.later_art, 0) << "the exact reading reports nothing";
        const outcome modern = read_as(ansi_reading::modern, c.data, piece);
        EXPECT_EQ(modern.rows, c.modern) << "modern, pieces of " << piece;
        EXPECT_EQ(modern.probe, c.modern_probe) << "modern, pieces of " << piece;
        EXPECT_EQ(modern.later_art, c.modern_later_art) << "modern, pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(ansi_stream, Readings, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ansi_stream, position_counts_from_the_screen_in_both_readings)
{
    // The cursor on row 30: H counts from row 6, the screen's top; from
    // there, on row 6, it counts from row 0.
    const std::string data = std::string(30, '\n') + ESC "[HX" ESC "[2;3HY";
    for (ansi_reading reading : {ansi_reading::exact, ansi_reading::modern}) {
        std::vector<uint8_t> page = page_text::filled_page();
        ansi_state state;
        ansi_start(state, reading, page.data(), PAGE_ROWS);
        ansi_feed(state, reinterpret_cast<const uint8_t*>(data.data()), data.size());
        EXPECT_EQ(page[6 * PAGE_ROW_BYTES], 'X');
        EXPECT_EQ(page[1 * PAGE_ROW_BYTES + 2 * 2], 'Y');
        EXPECT_EQ(ansi_line_count(state), 30);
    }
}

// A page that scrolls up as a terminal's does: the window moves down to the
// row asked for, and between feeds the rows are counted from the page's top
// again. Positions, the saved cursor and the line count all move with the
// page, in both readings.
TEST(ansi_stream, renumbered_rows_keep_their_places_on_the_page)
{
    // Up one row at a time, so that each row scrolled off is still whole.
    const auto scroll_up = [](ansi_state& state, int32_t row) {
        const int32_t last = state.page_first_row + state.page_rows - 1;
        if (row <= last) return false;
        std::copy(state.page + PAGE_ROW_BYTES, state.page + state.page_rows * PAGE_ROW_BYTES,
                  state.page);
        state.page_first_row += 1;
        return true;
    };
    // Row 230 ends drawn: the page is rows 31-230.
    std::string before;
    for (int row = 0; row <= 230; ++row) before += "r" + std::to_string(row) + "\r\n";
    before += ESC "[s";
    const std::string after = ESC "[1;1HX" ESC "[u";
    for (ansi_reading reading : {ansi_reading::exact, ansi_reading::modern}) {
        std::vector<uint8_t> page(PAGE_BYTES, 0);
        ansi_state state;
        ansi_start(state, reading, page.data(), PAGE_ROWS);
        state.move_window = scroll_up;
        ansi_feed(state, reinterpret_cast<const uint8_t*>(before.data()), before.size());
        ASSERT_EQ(state.page_first_row, 31);
        ansi_renumber_rows(state);
        EXPECT_EQ(state.page_first_row, 0);
        EXPECT_EQ(state.row, 231 - 31);
        EXPECT_EQ(ansi_line_count(state), 231 - 31);
        ansi_feed(state, reinterpret_cast<const uint8_t*>(after.data()), after.size());
        EXPECT_EQ(page[0 * PAGE_ROW_BYTES + PAGE_CELL_BYTES], '3') << "row 31 at the page's top";
        EXPECT_EQ(page[(200 - 24) * PAGE_ROW_BYTES], 'X') << "H counts from the screen's top";
        EXPECT_EQ(page[199 * PAGE_ROW_BYTES + PAGE_CELL_BYTES], '2') << "row 230 at the page's last";
        EXPECT_EQ(state.row, 200) << "the saved cursor came back to its own row";
    }
}

}  // namespace
