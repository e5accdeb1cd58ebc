// The ANSI interpreter: one table of cases, each the data, every
// cell it must store (all other cells must keep what they held) and the
// line_count. Where a case is about the cursor, a probe glyph (mostly "Z")
// at the end of its data shows where the cursor went.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/ansi.h"
#include "formats/page_text.h"
#include "support/reference_render.h"

namespace {

// Kept as its own literal so that, pasted before "[1;31m" and the like, it joins by literal
// concatenation. A hex escape ends where its literal ends, so no following character is read as
// more hex digits.
#define ESC "\x1b"

// One run of expected glyphs. Glyph i goes at byte row * PAGE_ROW_BYTES + (column + i) * 2, with
// the glyph first and the attribute next. The address is linear, so a run that passes the last
// column goes on into the following row.
struct cells_at {
    int row;
    int column;
    std::string chars;  // stored from (row, column) on, along the cell addresses
    int attribute;      // the attribute stored with each; -1: the cell keeps its attribute
};

// One row of the table. An empty cells list means the page must come out byte for byte as
// page_text::filled_page() left it. line_count has the same int16_t type that render_ansi returns.
struct render_case {
    const char* name;
    std::string data;
    // Only these bytes may differ from the filled page. Every byte not named here must keep its
    // fill value.
    std::vector<cells_at> cells;
    int16_t line_count;
};

// Moves the cursor down n rows before the part of a case under test, such as a home or position
// sequence.
std::string lfs(int n) { return std::string(n, '\n'); }

// Takes an explicit length so embedded NUL bytes are kept, such as the 0x00 that opens
// control_bytes_are_glyphs. Building from a bare const char* would stop at the first NUL.
std::string bytes(const char* s, size_t n) { return std::string(s, n); }

// Lets gtest print a failing parameter by its name instead of dumping its raw bytes. It is found
// by argument-dependent lookup in this unnamed namespace.
std::ostream& operator<<(std::ostream& os, const render_case& c) { return os << c.name; }

// Data is often split into adjacent literals, as in "\x1a" "ABC". A single "\x1aABC" would read A,
// B and C as more hex digits of the escape.
const std::vector<render_case> CASES = {
    // --- the edge cases of the rules ---
    {"length_zero", "", {}, 0},
    {"starts_with_end_of_picture",
     "\x1a"
     "ABC\n\n",
     {},
     0},
    {"bold_red", ESC "[1;31mA", {{0, 0, "A", 0x0C}}, 0},
    {"blink_blue_background_brown", ESC "[5;44;33mX", {{0, 0, "X", 0x96}}, 0},
    {"empty_sgr_is_no_reset", ESC "[1;31m" ESC "[mA", {{0, 0, "A", 0x0C}}, 0},
    {"zero_in_middle_turns_bold_off", ESC "[1;0;31mA", {{0, 0, "A", 0x04}}, 0},
    {"white_then_bold", ESC "[37;1mA", {{0, 0, "A", 0x0F}}, 0},
    {"black_on_light_grey", ESC "[30;47mA", {{0, 0, "A", 0x70}}, 0},
    {"reverse_video_changes_nothing", ESC "[7mA", {{0, 0, "A", 0x07}}, 0},
    {"ten_parameters", ESC "[1;2;3;4;5;6;7;8;9;30mA", {{0, 0, "A", 0x88}}, 0},
    {"backspace_moves_two", "AB\bC", {{0, 0, "CB", 0x07}}, 0},
    {"tab_does_nothing", "A\tB", {{0, 0, "AB", 0x07}}, 0},
    {"byte_1c_does_nothing",
     "A\x1c"
     "B",
     {{0, 0, "AB", 0x07}},
     0},
    {"carriage_return_does_not_move", "ABC\rX", {{0, 0, "ABCX", 0x07}}, 0},
    {"eighty_glyphs_cr_lf_leave_empty_row",
     std::string(80, 'x') + "\r\nB",
     {{0, 0, std::string(80, 'x'), 0x07}, {2, 0, "B", 0x07}},
     2},
    {"cr_cr_lf", "\r\r\nZ", {{0, 0, "\r", 0x07}, {1, 0, "Z", 0x07}}, 1},
    {"cr_makes_end_byte_a_glyph",
     "A\r\x1a"
     "B",
     {{0, 0,
       "A\x1a"
       "B",
       0x07}},
     0},
    {"end_byte_ends_after_glyph",
     "A\x1a"
     "B",
     {{0, 0, "A", 0x07}},
     0},
    {"erase_screen_only_homes",
     "Text\r\nMore" ESC "[2JXY",
     {{0, 0, "XYxt", 0x07}, {1, 0, "More", 0x07}},
     1},
    {"home_from_row_30", lfs(30) + ESC "[HZ", {{6, 0, "Z", 0x07}}, 30},
    {"home_twice_from_row_30", lfs(30) + ESC "[H" ESC "[HZ", {{0, 0, "Z", 0x07}}, 30},
    {"position_H_from_row_40", lfs(40) + ESC "[10;5HZ", {{25, 4, "Z", 0x07}}, 40},
    {"position_F_from_row_40", lfs(40) + ESC "[10;5FZ", {{25, 4, "Z", 0x07}}, 40},
    {"lowercase_f_does_nothing", lfs(40) + ESC "[10;5fZ", {{40, 0, "Z", 0x07}}, 40},
    {"position_from_row_3", lfs(3) + ESC "[7HZ", {{6, 0, "Z", 0x07}}, 6},
    {"position_row_25_from_row_3", lfs(3) + ESC "[25;1HZ", {{24, 0, "Z", 0x07}}, 24},
    {"up_by_zero", "\n\nA" ESC "[0AZ", {{2, 0, "AZ", 0x07}}, 2},
    {"right_by_zero", "A" ESC "[0CZ", {{0, 0, "AZ", 0x07}}, 0},
    {"right_200_stops_at_79", ESC "[200CZ", {{0, 79, "Z", 0x07}}, 1},
    {"left_in_column_0", ESC "[DZ", {{0, 0, "Z", 0x07}}, 0},
    {"up_past_the_top", "\n" ESC "[3A\n\nZ", {{0, 0, "Z", 0x07}}, 1},
    {"right_40000_is_negative", "AB" ESC "[40000CZ", {{0, 0, "ZB", 0x07}}, 0},
    {"column_past_79_runs_along_addresses", ESC "[1;100HAB", {{1, 19, "AB", 0x07}}, 0},
    {"next_sequence_brings_column_to_79",
     ESC "[1;100HAB" ESC "[mZ",
     {{1, 19, "AB", 0x07}, {0, 79, "Z", 0x07}},
     1},
    {"save_and_restore",
     "\n\nabc" ESC "[s" ESC "[5;10HX" ESC "[uZ",
     {{2, 0, "abcZ", 0x07}, {4, 9, "X", 0x07}},
     4},
    {"erase_line_keeps_attributes",
     "\n\n\n" + std::string(20, 'a') + ESC "[10D" ESC "[KZ",
     {{3, 0, std::string(10, 'a'), 0x07},
      {3, 10, "Z", 0x07},
      {3, 11, std::string(9, '\0'), 0x07},
      {3, 20, std::string(60, '\0'), -1}},
     3},
    {"semicolon_right_after_skipped_byte_is_final", ESC "[;5H", {{0, 0, "5H", 0x07}}, 0},
    {"byte_after_esc_is_not_tested", ESC "x5CZ", {{0, 5, "Z", 0x07}}, 0},
    {"second_esc_is_skipped", ESC ESC "[31m", {{0, 0, "31m", 0x07}}, 0},
    {"line_feed_as_final_byte", ESC "[5\nA", {{0, 0, "A", 0x07}}, 0},
    {"down_5_alone", ESC "[5B", {}, 5},
    {"250_line_feeds", lfs(250), {}, 250},
    {"40000_bytes_to_the_end",
     std::string(39999, 'A') + "\n",
     {{0, 0, std::string(16000, 'A'), 0x07}},
     500},

    // --- SGR in detail ---
    {"all_foregrounds",
     ESC "[30mA" ESC "[31mB" ESC "[32mC" ESC "[33mD" ESC "[34mE" ESC "[35mF" ESC "[36mG" ESC
         "[37mH",
     {{0, 0, "A", 0x00},
      {0, 1, "B", 0x04},
      {0, 2, "C", 0x02},
      {0, 3, "D", 0x06},
      {0, 4, "E", 0x01},
      {0, 5, "F", 0x05},
      {0, 6, "G", 0x03},
      {0, 7, "H", 0x07}},
     0},
    {"all_backgrounds",
     ESC "[40mA" ESC "[41mB" ESC "[42mC" ESC "[43mD" ESC "[44mE" ESC "[45mF" ESC "[46mG" ESC
         "[47mH",
     {{0, 0, "A", 0x07},
      {0, 1, "B", 0x47},
      {0, 2, "C", 0x27},
      {0, 3, "D", 0x67},
      {0, 4, "E", 0x17},
      {0, 5, "F", 0x57},
      {0, 6, "G", 0x37},
      {0, 7, "H", 0x77}},
     0},
    {"zero_resets_all", ESC "[1;5;31;44m" ESC "[0mA", {{0, 0, "A", 0x07}}, 0},
    {"other_values_do_nothing",
     ESC "[1;31m" ESC "[4;39;49;22;25;2;8;38;48;90;100mA",
     {{0, 0, "A", 0x0C}},
     0},
    {"parameter_is_low_16_bits", ESC "[65566mA", {{0, 0, "A", 0x00}}, 0},
    {"more_than_ten_parameters_ignored", ESC "[1;1;1;1;1;1;1;1;1;1;0mA", {{0, 0, "A", 0x0F}}, 0},
    {"more_than_five_digits_ignored", ESC "[000031mA", {{0, 0, "A", 0x07}}, 0},
    {"five_digits_count", ESC "[00031mA", {{0, 0, "A", 0x04}}, 0},
    {"empty_parameter_after_semicolon_is_zero", ESC "[1;31;mA", {{0, 0, "A", 0x07}}, 0},

    // --- byte classes and carriage returns ---
    {"cr_then_escape_sequence", "\r" ESC "[31mA", {{0, 0, "A", 0x04}}, 0},
    {"cr_then_backspace", "AB\r\bC", {{0, 0, "CB", 0x07}}, 0},
    {"cr_then_line_feed", "A\r\nB", {{0, 0, "A", 0x07}, {1, 0, "B", 0x07}}, 1},
    {"cr_then_tab", "A\r\tB", {{0, 0, "AB", 0x07}}, 0},
    {"control_bytes_are_glyphs",
     bytes("\x00\x01\x07\x0b\x0c\x0e\x19\x1d\x7f\x80\xff", 11),
     {{0, 0, bytes("\x00\x01\x07\x0b\x0c\x0e\x19\x1d\x7f\x80\xff", 11), 0x07}},
     0},

    // --- escape sequences in detail ---
    {"end_byte_as_final_byte",
     "A" ESC "[\x1a"
     "B",
     {{0, 0, "AB", 0x07}},
     0},
    {"esc_as_final_byte", ESC "[" ESC "AB", {{0, 0, "AB", 0x07}}, 0},
    {"H_one_parameter_column_0", "abc" ESC "[2HZ", {{0, 0, "abc", 0x07}, {1, 0, "Z", 0x07}}, 1},
    {"H_column_0_gives_minus_1", "\n" ESC "[2;0HAB", {{0, 79, "AB", 0x07}}, 1},
    {"H_row_0_gives_top_minus_1", "\n\n\n" ESC "[0;5HZ\nY", {{0, 0, "Y", 0x07}}, 3},
    {"home_from_row_24", lfs(24) + ESC "[HZ", {{0, 0, "Z", 0x07}}, 24},
    {"home_from_row_25", lfs(25) + ESC "[HZ", {{1, 0, "Z", 0x07}}, 25},
    {"home_from_negative_row", ESC "[5A" ESC "[3HZ", {{2, 0, "Z", 0x07}}, 2},
    {"erase_screen_ignores_parameters",
     "\n\nab" ESC "[1;2;3JZ",
     {{0, 0, "Z", 0x07}, {2, 0, "ab", 0x07}},
     2},
    {"save_restore_ignore_parameters",
     "ab" ESC "[5s\n\ncd" ESC "[7uZ",
     {{0, 0, "abZ", 0x07}, {2, 0, "cd", 0x07}},
     2},
    {"restore_before_save_goes_to_start",
     "\n\nAB" ESC "[uZ",
     {{2, 0, "AB", 0x07}, {0, 0, "Z", 0x07}},
     2},
    {"erase_line_ignores_parameters",
     "abcdef" ESC "[3D" ESC "[2K",
     {{0, 0, "abc", 0x07}, {0, 3, std::string(3, '\0'), 0x07}, {0, 6, std::string(74, '\0'), -1}},
     0},
    {"erase_line_in_last_row",
     lfs(199) + "ab" ESC "[K",
     {{199, 0, "ab", 0x07}, {199, 2, std::string(78, '\0'), -1}},
     199},
    {"erase_line_below_page_stores_nothing", lfs(200) + ESC "[K", {}, 200},
    {"erase_line_above_page_stores_nothing", ESC "[A" ESC "[K", {}, 0},
    {"erase_line_after_column_past_79",
     ESC "[1;90H" ESC "[K",
     {{0, 79, std::string(1, '\0'), -1}},
     0},
    {"up_negative_parameter_moves_down", ESC "[65535AZ", {{1, 0, "Z", 0x07}}, 1},
    {"left_negative_parameter_moves_right",
     "AB" ESC "[65535DZ",
     {{0, 0, "AB", 0x07}, {0, 3, "Z", 0x07}},
     0},
    {"left_negative_past_79_is_not_limited", ESC "[65456DZ", {{1, 0, "Z", 0x07}}, 0},
    {"left_uses_the_first_parameter", "ab" ESC "[1;2DZ", {{0, 0, "aZ", 0x07}}, 0},
    {"backspace_then_sequence_limits_column", "AB\b\b\b" ESC "[mZ", {{0, 0, "ZB", 0x07}}, 0},

    // --- cells outside the page, wrap-around ---
    {"negative_column_reaches_row_above", "\n\bABC", {{0, 78, "AB", 0x07}, {1, 0, "C", 0x07}}, 1},
    {"column_80_or_more_never_wraps", ESC "[1;81HABC", {{1, 0, "ABC", 0x07}}, 0},
    {"last_cell_of_page", ESC "[200;80HAB", {{199, 79, "A", 0x07}}, 200},
    {"past_last_cell_of_page", ESC "[200;81HA", {}, 199},
    {"row_200_stores_nothing", lfs(200) + "A", {}, 200},
    {"negative_row_stores_nothing", ESC "[AAB\nC", {{0, 0, "C", 0x07}}, 0},
    {"row_wraps_at_16_bits", ESC "[32767B\nA", {}, 32767},
    {"column_wraps_at_16_bits", ESC "[1;32767HAB" ESC "[mZ", {{0, 0, "Z", 0x07}}, 0},

    // --- the end of the data inside a step ---
    {"cr_as_last_byte", "AB\r", {{0, 0, "AB", 0x07}}, 0},
    {"line_feed_then_cr_as_last_byte", "A\n\r", {{0, 0, "A", 0x07}}, 1},
    {"esc_as_last_byte", "\nA" ESC, {{1, 0, "A", 0x07}}, 1},
    {"skipped_byte_as_last_byte", "A" ESC "[", {{0, 0, "A", 0x07}}, 0},
    {"parameters_cut_short", "A" ESC "[12", {{0, 0, "A", 0x07}}, 0},
    {"semicolon_as_last_byte", "A" ESC "[12;", {{0, 0, "A", 0x07}}, 0},
    {"final_byte_missing", ESC "[5", {}, 0},
};

class render_ansi_table : public testing::TestWithParam<render_case> {};

// Builds the expected page from the table and checks it against render_ansi. It repeats the call
// with a page, then without one, then runs the reference renderer.
TEST_P(render_ansi_table, stores_cells_and_counts_lines)
{
    const render_case& c = GetParam();
    // The length is passed as uint16_t. MAX_PICTURE_BYTES is 64000, which fits in 16 bits, so the
    // cast on the next line never truncates a table case.
    ASSERT_LE(c.data.size(), size_t{MAX_PICTURE_BYTES});
    // An exact-size copy, so reading past the length trips the sanitizers.
    std::vector<uint8_t> data(c.data.begin(), c.data.end());
    const uint16_t length = static_cast<uint16_t>(data.size());

    // Starts from the same filled page the renderer gets, so any byte the table does not list must
    // stay as the fill.
    std::vector<uint8_t> expected = page_text::filled_page();
    for (const cells_at& span : c.cells) {
        for (size_t i = 0; i < span.chars.size(); ++i) {
            // Example: span {1, 19, "AB"} puts 'B' at row 1 with column 19 + 1 = 20, at byte
            // PAGE_ROW_BYTES + 40.
            const int address = span.row * PAGE_ROW_BYTES + (span.column + static_cast<int>(i)) * 2;
            // These two checks catch a table row whose run would leave the page before anything is
            // written outside expected.
            ASSERT_GE(address, 0);
            ASSERT_LT(address, PAGE_BYTES);
            expected[address] = static_cast<uint8_t>(span.chars[i]);
            // With attribute -1 only the glyph byte is set, as in the erase-line cases. The
            // attribute byte keeps what filled_page stored.
            if (span.attribute >= 0) expected[address + 1] = static_cast<uint8_t>(span.attribute);
        }
    }

    // The page is pre-filled, so bytes the renderer leaves alone can be compared against the
    // expected fill.
    std::vector<uint8_t> page = page_text::filled_page();
    // The data pointer covers exactly length bytes, so any read past the end lands outside the
    // vector's storage.
    const int16_t line_count = render_ansi(data.data(), length, page.data());
    EXPECT_EQ(line_count, c.line_count);

    // Both vectors come from filled_page, so expected is as long as page and the three-iterator
    // mismatch stays in range.
    const auto mismatch = std::mismatch(page.begin(), page.end(), expected.begin());
    if (mismatch.first != page.end()) {
        // The byte offset is turned into row and column for the message. Each cell is two bytes,
        // so an odd offset is the attribute byte of the same cell: offset 3 is row 0, column 1.
        const int address = static_cast<int>(mismatch.first - page.begin());
        ADD_FAILURE() << "first differing byte " << address << " (row " << address / PAGE_ROW_BYTES
                      << ", column " << (address % PAGE_ROW_BYTES) / 2 << ")\ngot:\n"
                      << page_text::show_around(page.data(), address) << "expected:\n"
                      << page_text::show_around(expected.data(), address);
    }

    // A second call stores the same cells and returns the same count; without
    // a page only the count is computed.
    EXPECT_EQ(render_ansi(data.data(), length, page.data()), c.line_count);
    // The second call ran over the page the first call had already drawn on. It must land on the
    // same bytes and store the same values.
    EXPECT_TRUE(page == expected);
    // With a null page pointer the renderer must still walk all the data and return the same line
    // count.
    EXPECT_EQ(render_ansi(data.data(), length, nullptr), c.line_count);

    // The plain reading of the rules that the differential tests use agrees.
    std::vector<uint8_t> reference_page = page_text::filled_page();
    // The reference renderer starts from its own fresh filled page and must match both the count
    // and every byte.
    EXPECT_EQ(reference_render_ansi(data.data(), length, reference_page.data()), c.line_count);
    EXPECT_TRUE(reference_page == expected);
}

// The name generator turns each case name into the test name. gtest needs these to be unique and
// made only of letters, digits and underscores, which every name in CASES is.
INSTANTIATE_TEST_SUITE_P(cases, render_ansi_table, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<render_case>& info) {
                             return std::string(info.param.name);
                         });

// Runs each of the 256 byte values once at the start of the data and once right after a carriage
// return. A probe 'Z' placed after the byte shows what the byte did.
TEST(render_ansi, every_byte_class_alone_and_after_a_carriage_return)
{
    for (int b = 0; b < 256; ++b) {
        // At the start, seven bytes are not glyphs: backspace, tab, line feed, CR, 0x1A, ESC and
        // 0x1C. Every other value is stored as a glyph.
        const bool glyph_at_start =
            b != 0x08 && b != 0x09 && b != 0x0A && b != 0x0D && b != 0x1A && b != 0x1B && b != 0x1C;
        // After a CR, the CR byte itself and 0x1A become glyphs, matching cr_cr_lf and
        // cr_makes_end_byte_a_glyph. The other five keep their action.
        const bool glyph_after_cr = b != 0x08 && b != 0x09 && b != 0x0A && b != 0x1B && b != 0x1C;
        for (int after_cr = 0; after_cr < 2; ++after_cr) {
            SCOPED_TRACE(testing::Message()
                         << "byte " << b << (after_cr ? " after CR" : " at start"));
            // byte, then a probe glyph: where the probe lands shows the cursor.
            std::vector<uint8_t> data;
            // "ab" fills cells 0 and 1, so a byte drawn as a glyph lands in cell 2 (page[4]). It
            // also gives backspace two cells to move back over.
            data.push_back('a');
            data.push_back('b');
            // A CR does not move the cursor, so the byte under test still goes to cell 2.
            if (after_cr) data.push_back('\r');
            data.push_back(static_cast<uint8_t>(b));
            data.push_back('Z');
            std::vector<uint8_t> page = page_text::filled_page();
            const int16_t line_count =
                render_ansi(data.data(), static_cast<uint16_t>(data.size()), page.data());
            const bool glyph = after_cr ? glyph_after_cr : glyph_at_start;
            if (glyph) {
                // Cell 2 holds the byte with the default light-grey attribute 0x07, and the probe
                // is in cell 3 (page[6]).
                EXPECT_EQ(page[4], b);
                EXPECT_EQ(page[5], 0x07);
                EXPECT_EQ(page[6], 'Z');
                EXPECT_EQ(line_count, 0);
            } else if (b == 0x08) {
                // Backspace moves two cells: from column 2 back to column 0, so the probe
                // overwrites 'a'.
                EXPECT_EQ(page[0], 'Z');
            } else if (b == 0x0A) {
                // A line feed takes the probe to row 1, column 0, which is byte PAGE_ROW_BYTES,
                // and raises the count to 1.
                EXPECT_EQ(page[PAGE_ROW_BYTES], 'Z');
                EXPECT_EQ(line_count, 1);
            } else if (b == 0x1A || (b == 0x0D && !after_cr)) {
                // The end of the picture (0x1A), or CR + "Z" drawn as Z.
                if (b == 0x1A)
                    EXPECT_EQ(page[4], page_text::FILL_CHARACTER);
                else
                    EXPECT_EQ(page[4], 'Z');
            } else if (b == 0x1B) {
                // "Z" is skipped as the byte after ESC, then the data ends.
                EXPECT_EQ(page[4], page_text::FILL_CHARACTER);
            } else {  // tab, 0x1C
                // Tab and 0x1C do nothing, so the probe takes cell 2 right after "ab".
                EXPECT_EQ(page[4], 'Z');
            }
        }
    }
}

// Checks that two calls in a row share no state: colour and attributes, saved position and row all
// start fresh.
TEST(render_ansi, keeps_no_state_between_calls)
{
    // A call that leaves colour, bold, blink, a saved position and a far row...
    const std::string first = ESC "[1;5;31;44m\n\n\n" ESC "[10Cabc" ESC "[s" + lfs(300);
    std::vector<uint8_t> scratch = page_text::filled_page();
    // This call sets bold, blink, red on blue and a saved position at row 3, column 13 (10 right,
    // then "abc"). The 300 line feeds then take the row far below the page.
    render_ansi(reinterpret_cast<const uint8_t*>(first.data()), static_cast<uint16_t>(first.size()),
                scratch.data());
    // ...changes nothing in the next one.
    const std::string second = "A" ESC "[uZ";
    std::vector<uint8_t> page = page_text::filled_page();
    // A count of 0 shows the far row was not carried over. With no saved position, ESC[u goes to
    // the start, so 'Z' overwrites 'A' in light grey 0x07.
    EXPECT_EQ(render_ansi(reinterpret_cast<const uint8_t*>(second.data()),
                          static_cast<uint16_t>(second.size()), page.data()),
              0);
    EXPECT_EQ(page[0], 'Z');
    EXPECT_EQ(page[1], 0x07);
}

// Cuts the data at every length from 0 to the whole string, including inside CRs and escape
// sequences. The bytes past the cut must never be read.
TEST(render_ansi, reads_no_byte_at_or_past_the_length)
{
    // The same data with the length cut at every place: the bytes past the
    // length are poison that would show if read.
    const std::string text = "ab\r" ESC "[1;31mcd" ESC "[12;3H\r\r\n" ESC "x" ESC "[K\x1a";
    for (size_t n = 0; n <= text.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "length " << n);
        std::vector<uint8_t> exact(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
        std::vector<uint8_t> poisoned(exact);
        // Eight line feeds follow the cut. If any were read, they would move the cursor and raise
        // the line count, and the two runs would differ.
        poisoned.insert(poisoned.end(), 8, static_cast<uint8_t>('\n'));
        std::vector<uint8_t> a = page_text::filled_page();
        std::vector<uint8_t> b = page_text::filled_page();
        // Both runs get the same length n. One buffer ends exactly there and the other holds the
        // poison bytes just past it.
        const int16_t ra = render_ansi(exact.data(), static_cast<uint16_t>(n), a.data());
        const int16_t rb = render_ansi(poisoned.data(), static_cast<uint16_t>(n), b.data());
        EXPECT_EQ(ra, rb);
        EXPECT_TRUE(a == b);
    }
}

TEST(render_ansi, page_constants)
{
    // The table's row and column numbers and the 16-bit length cast above all rest on these
    // values.
    EXPECT_EQ(PAGE_ROWS, 200);
    EXPECT_EQ(PAGE_COLUMNS, 80);
    EXPECT_EQ(PAGE_BYTES, 32000);
    EXPECT_EQ(MAX_PICTURE_BYTES, 64000);
}

}  // namespace
