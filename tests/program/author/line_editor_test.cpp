// The line editor, keys in: the cells it leaves around the field, where the
// console cursor ends, the buffer and the length it returns.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/vga.h"
#include "host/headless/headless_host.h"
#include "program/author/author.h"
#include "support/screen.h"

namespace {

constexpr int FIELD_ROW = 5;
constexpr int FIELD_COLUMN = 22;
constexpr int FIRST_SHOWN_COLUMN = FIELD_COLUMN - 1;
constexpr uint8_t TEXT = 0x07;
constexpr uint8_t CURSOR = 0x02;
// The screen under the field before the call: a glyph and attribute the
// editor never writes, so every cell it touches shows.
constexpr uint8_t BACKGROUND_GLYPH = '~';
constexpr uint8_t BACKGROUND_ATTRIBUTE = 0x0E;
// What the caller's buffer holds before the call.
constexpr uint8_t OLD_BYTE = 'Q';
constexpr size_t BUFFER_BYTES = 40;

constexpr int CTRL_X = KEY_CTRL_X;
constexpr int BS = KEY_BACKSPACE;
constexpr int ENTER = KEY_ENTER;

// A fresh machine, the screen filled with the background and the console
// cursor where the field begins.
void prepare_field()
{
    reset_console();
    uint8_t* memory = text_memory();
    for (size_t cell = 0; cell < static_cast<size_t>(SCREEN_COLUMNS * screen_rows()); ++cell) {
        memory[cell * CELL_BYTES] = BACKGROUND_GLYPH;
        memory[cell * CELL_BYTES + 1] = BACKGROUND_ATTRIBUTE;
    }
    position_cursor(FIELD_COLUMN, FIELD_ROW);
}

// Cells from the column before the field on: '#' for the block cursor,
// other glyphs as they are; attributes as one hex digit each ("e" for the
// untouched background).
std::string shown_cells(int row, size_t count)
{
    std::string cells;
    for (size_t i = 0; i < count; ++i) {
        uint8_t glyph = screen_character(FIRST_SHOWN_COLUMN + static_cast<int>(i), row);
        cells += glyph == 219 ? '#' : static_cast<char>(glyph);
    }
    return cells;
}

std::string shown_attributes(int row, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string attributes;
    for (size_t i = 0; i < count; ++i) {
        attributes +=
            digits[screen_attribute(FIRST_SHOWN_COLUMN + static_cast<int>(i), row) & 0x0F];
    }
    return attributes;
}

std::vector<int> keys_of(const std::string& text)
{
    return std::vector<int>(text.begin(), text.end());
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct edit_case {
    const char* name;
    int16_t max_length;
    std::vector<int> keys;
    std::string cells;       // the field's row from the column before it
    std::string attributes;  // one hex digit a cell
    int cursor_column;
    int16_t length;      // what edit_line returns
    std::string buffer;  // its first bytes afterwards
};

const edit_case EDIT_CASES[] = {
    {"enter at once", 30, {ENTER}, "~#~", "e2e", 23, 0, std::string("\0Q", 2)},
    {"letters", 30, keys_of("ab") + std::vector<int>{ENTER}, "~ab#~", "e772e", 25, 2,
     std::string("ab\0Q", 4)},
    {"max length reached", 3, keys_of("abcd") + std::vector<int>{ENTER}, "~abc#~", "e7772e", 26, 3,
     std::string("abc\0Q", 5)},
    {"max length 0", 0, keys_of("ab") + std::vector<int>{ENTER}, "~#~", "e2e", 23, 0,
     std::string("\0Q", 2)},
    {"max length below 0", -1, keys_of("ab") + std::vector<int>{ENTER}, "~#~", "e2e", 23, 0,
     std::string("\0Q", 2)},
    {"backspace at 0", 30, {BS, ENTER}, "~#~", "e2e", 23, 0, std::string("\0Q", 2)},
    {"backspace after text", 30, keys_of("ab") + std::vector<int>{BS, ENTER}, "~a# ~", "e727e", 24,
     1, std::string("a\0Q", 3)},
    {"backspace to empty then typing", 30,
     keys_of("ab") + std::vector<int>{BS, BS} + keys_of("c") + std::vector<int>{ENTER}, "~c# ~",
     "e727e", 24, 1, std::string("c\0Q", 3)},
    {"ctrl-x on empty field", 30, {CTRL_X, ENTER}, "~#~", "e2e", 23, 0, std::string("\0\0Q", 3)},
    {"ctrl-x then typing", 30,
     keys_of("abc") + std::vector<int>{CTRL_X} + keys_of("de") + std::vector<int>{ENTER}, "~de# ~",
     "e7727e", 25, 2, std::string("de\0QQ", 5)},
    {"ctrl-x on a full field", 3, keys_of("abc") + std::vector<int>{CTRL_X, ENTER}, "~#   ~",
     "e2777e", 23, 0, std::string("\0\0cQ", 4)},
    {"arrow key", 30, keys_of("a") + std::vector<int>{KEY_EXTENDED, SCAN_UP, ENTER}, "~a#~", "e72e",
     24, 1, std::string("a\0Q", 3)},
    {"function key first",
     30,
     {KEY_EXTENDED, SCAN_F1, ENTER},
     "~#~",
     "e2e",
     23,
     0,
     std::string("\0Q", 2)},
    {"control codes and high bytes",
     30,
     {KEY_ESC, KEY_CTRL_C, 9, 0xFF, ENTER},
     "~\x1b\x03\x09\xff#~",
     "e77772e",
     27,
     4,
     std::string("\x1b\x03\x09\xff\0Q", 6)},
    // The bell moves nothing, so the drawing stands one column left from then on.
    {"bell", 30, keys_of("a") + std::vector<int>{7} + keys_of("b") + std::vector<int>{ENTER},
     "~ab#~", "e772e", 25, 3,
     std::string("a\x07"
                 "b\0Q",
                 5)},
};

class EditLine : public testing::TestWithParam<edit_case> {};

TEST_P(EditLine, DrawsStoresAndReturns)
{
    const edit_case& c = GetParam();
    prepare_field();
    std::vector<uint8_t> buffer(BUFFER_BYTES, OLD_BYTE);
    int16_t length = -100;

    HeadlessHost host(c.keys);
    HeadlessOutcome outcome =
        host.run([&] { length = edit_line(c.max_length, buffer.data(), TEXT, CURSOR); });

    ASSERT_FALSE(outcome.script_ended);
    EXPECT_EQ(c.length, length);
    EXPECT_EQ(c.buffer,
              std::string(buffer.begin(), buffer.begin() + static_cast<long>(c.buffer.size())));
    EXPECT_EQ(c.cells, shown_cells(FIELD_ROW, c.cells.size())) << dump_screen(FIELD_ROW, FIELD_ROW);
    EXPECT_EQ(c.attributes, shown_attributes(FIELD_ROW, c.attributes.size()))
        << dump_screen(FIELD_ROW, FIELD_ROW);
    EXPECT_EQ(c.cursor_column, cursor_column());
    EXPECT_EQ(FIELD_ROW, cursor_row());
    EXPECT_EQ(CURSOR, text_attribute());
    EXPECT_EQ(0u, host.keys_left());
}

INSTANTIATE_TEST_SUITE_P(Keys, EditLine, testing::ValuesIn(EDIT_CASES),
                         [](const testing::TestParamInfo<edit_case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(EditLineBell, RingsOncePerCode7)
{
    prepare_field();
    uint8_t buffer[BUFFER_BYTES] = {};
    HeadlessHost host(std::vector<int>{'a', 7, 7, ENTER});
    host.run([&] { edit_line(30, buffer, TEXT, CURSOR); });
    int bells = 0;
    for (const HostEvent& event : host.events()) bells += event.kind == EventKind::bell;
    EXPECT_EQ(2, bells);
}

// A line feed is stored like any character, but the console moves down a row
// for it, so the rest of the text and the block land one row lower.
TEST(EditLineLineFeed, StoredButDrawnOneRowDown)
{
    prepare_field();
    std::vector<uint8_t> buffer(BUFFER_BYTES, OLD_BYTE);
    int16_t length = -1;
    HeadlessHost host(std::vector<int>{'a', 10, 'b', ENTER});
    host.run([&] { length = edit_line(30, buffer.data(), TEXT, CURSOR); });

    EXPECT_EQ(3, length);
    EXPECT_EQ(std::string("a\nb\0Q", 5), std::string(buffer.begin(), buffer.begin() + 5));
    EXPECT_EQ("~a ~", shown_cells(FIELD_ROW, 4)) << dump_screen(FIELD_ROW, FIELD_ROW + 1);
    EXPECT_EQ("e77e", shown_attributes(FIELD_ROW, 4));
    EXPECT_EQ("~~b#~", shown_cells(FIELD_ROW + 1, 5)) << dump_screen(FIELD_ROW, FIELD_ROW + 1);
    EXPECT_EQ("ee72e", shown_attributes(FIELD_ROW + 1, 5));
    EXPECT_EQ(FIELD_COLUMN + 3, cursor_column());
    EXPECT_EQ(FIELD_ROW + 1, cursor_row());
}

// Between keys Ctrl-X leaves a line feed and a NUL in the first two bytes;
// a run whose keys end there shows them before Enter overwrites byte 0.
TEST(EditLineCtrlX, MarksTheEmptiedField)
{
    prepare_field();
    std::vector<uint8_t> buffer(BUFFER_BYTES, OLD_BYTE);
    HeadlessHost host(keys_of("abc") + std::vector<int>{CTRL_X});
    HeadlessOutcome outcome = host.run([&] { edit_line(30, buffer.data(), TEXT, CURSOR); });

    ASSERT_TRUE(outcome.script_ended);
    EXPECT_EQ(std::string("\n\0cQ", 4), std::string(buffer.begin(), buffer.begin() + 4));
}

// A field of length 0 has room for its NUL alone; Ctrl-X must not write the
// mark's second byte past it.
TEST(EditLineCtrlX, StaysInsideTheBufferOfAnEmptyField)
{
    prepare_field();
    std::vector<uint8_t> buffer(1, OLD_BYTE);
    constexpr uint8_t GUARD = 0xA5;
    uint8_t guarded[2] = {OLD_BYTE, GUARD};
    int16_t length = -1;
    HeadlessHost host(std::vector<int>{CTRL_X, CTRL_X, ENTER, CTRL_X, ENTER});
    host.run([&] {
        length = edit_line(0, buffer.data(), TEXT, CURSOR);
        edit_line(0, guarded, TEXT, CURSOR);
    });

    EXPECT_EQ(0, length);
    EXPECT_EQ(0, buffer[0]);
    EXPECT_EQ(0, guarded[0]);
    EXPECT_EQ(GUARD, guarded[1]);
}

}  // namespace
