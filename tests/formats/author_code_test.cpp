// The author code record: the reader, the current author code, the
// record's layout, and how the record meets the interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "formats/ansi.h"
#include "formats/author_code.h"
#include "formats/page_text.h"
#include "program/viewer/viewer_state.h"

namespace {

#define ESC "\x1b"

using bytes_t = std::vector<uint8_t>;

// A 30-byte text field: the text, then a NUL when it is shorter, then `rest`.
std::array<uint8_t, 30> text_field(const std::string& text, uint8_t rest = 0)
{
    std::array<uint8_t, 30> field;
    field.fill(rest);
    std::memcpy(field.data(), text.data(), std::min<size_t>(text.size(), 30));
    if (text.size() < 30) field[text.size()] = 0;
    return field;
}

bytes_t record(const std::string& author, uint8_t start_mode, const std::string& description,
               uint8_t ansimation, uint8_t rest = 0)
{
    bytes_t r(AUTHOR_RECORD_BYTES);
    build_author_record(r.data(), text_field(author, rest).data(), start_mode,
                        text_field(description, rest).data(), ansimation);
    return r;
}

bytes_t to_bytes(const std::string& s) { return bytes_t(s.begin(), s.end()); }

bytes_t operator+(bytes_t a, const bytes_t& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The filled page with `drawn` as glyphs in light grey from the top-left
// cell on: what bytes that meet no line feed or control leave on it.
std::vector<uint8_t> page_showing(const bytes_t& drawn)
{
    constexpr uint8_t LIGHT_GREY = 0x07;
    std::vector<uint8_t> page = page_text::filled_page();
    for (size_t i = 0; i < drawn.size(); ++i) {
        page[i * 2] = drawn[i];
        page[i * 2 + 1] = LIGHT_GREY;
    }
    return page;
}

struct rendered {
    std::vector<uint8_t> page;
    int16_t line_count;
};

rendered render(const bytes_t& data)
{
    rendered r{page_text::filled_page(), 0};
    r.line_count = render_ansi(data.data(), static_cast<uint16_t>(data.size()), r.page.data());
    return r;
}

// read_author_code over an exact-size heap copy, so that a read outside the
// data trips the sanitizers.
bool read(const bytes_t& data)
{
    bytes_t exact(data);
    return read_author_code(exact.data(), static_cast<uint16_t>(exact.size()));
}

// The author code the last read left, field by field.
void expect_author_code(const char* author, const char* description, uint8_t start_mode,
                        uint8_t ansimation)
{
    EXPECT_STREQ(current_author_code.author, author);
    EXPECT_STREQ(current_author_code.description, description);
    EXPECT_EQ(current_author_code.start_mode, start_mode);
    EXPECT_EQ(current_author_code.ansimation, ansimation);
}

// The file is drawn as the picture without its record: a record is not art.
void expect_drawn_as(const bytes_t& file, const bytes_t& picture)
{
    const rendered with = render(file);
    const rendered without = render(picture);
    EXPECT_EQ(with.line_count, without.line_count);
    EXPECT_TRUE(with.page == without.page);
}

class ansi_author_code : public testing::Test {
protected:
    void SetUp() override { reset_author_code_state(); }
    void TearDown() override { reset_author_code_state(); }
};

const bytes_t PICTURE = to_bytes(ESC "[1;31mHello" ESC "[0m\r\n" ESC "[44m  world  \r\n");

TEST_F(ansi_author_code, layout_in_one_place)
{
    EXPECT_EQ(AUTHOR_RECORD_MARKER, 0x1A);
    EXPECT_EQ(AUTHOR_RECORD_MARKER_OFFSET, 0u);
    EXPECT_EQ(AUTHOR_RECORD_AUTHOR_OFFSET, 1u);
    EXPECT_EQ(AUTHOR_RECORD_AUTHOR_BYTES, 30u);
    EXPECT_EQ(AUTHOR_RECORD_START_MODE_OFFSET, 31u);
    EXPECT_EQ(AUTHOR_RECORD_DESCRIPTION_OFFSET, 32u);
    EXPECT_EQ(AUTHOR_RECORD_DESCRIPTION_BYTES, 30u);
    EXPECT_EQ(AUTHOR_RECORD_ANSIMATION_OFFSET, 62u);
    EXPECT_EQ(AUTHOR_RECORD_BYTES, 63u);
    EXPECT_STREQ(AUTHOR_NOT_IN_ANSI, "* Not in Ansi *");
}

TEST_F(ansi_author_code, build_author_record_puts_fields_in_order)
{
    const bytes_t r = record("Jane", 1, "Sunset", 0, 0x55);
    ASSERT_EQ(r.size(), 63u);
    EXPECT_EQ(r[0], 0x1A);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[1]), 5), std::string("Jane\0", 5));
    EXPECT_EQ(r[6], 0x55);  // what the buffer held after the NUL
    EXPECT_EQ(r[30], 0x55);
    EXPECT_EQ(r[31], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[32]), 7), std::string("Sunset\0", 7));
    EXPECT_EQ(r[61], 0x55);
    EXPECT_EQ(r[62], 0);
}

TEST_F(ansi_author_code, starts_all_zero_and_reset_puts_it_back)
{
    const author_code_fields zero{};
    EXPECT_EQ(std::memcmp(&current_author_code, &zero, sizeof zero), 0);
    ASSERT_TRUE(read(PICTURE + record("Jane", 1, "Sunset", 1)));
    reset_author_code_state();
    EXPECT_EQ(std::memcmp(&current_author_code, &zero, sizeof zero), 0);
}

TEST_F(ansi_author_code, picture_with_record_appended)
{
    const bytes_t file = PICTURE + record("Jane Doe", 1, "A sunset over the bay", 0);
    EXPECT_TRUE(read(file));
    expect_author_code("Jane Doe", "A sunset over the bay", 1, 0);
    expect_drawn_as(file, PICTURE);
    EXPECT_EQ(render(file).line_count, 2);
}

TEST_F(ansi_author_code, record_alone_in_a_63_byte_file)
{
    const bytes_t file = record("Jane", 0, "Empty", 1);
    EXPECT_TRUE(read(file));
    expect_author_code("Jane", "Empty", 0, 1);
    const rendered r = render(file);
    EXPECT_EQ(r.line_count, 0);
    EXPECT_TRUE(r.page == page_text::filled_page());
}

TEST_F(ansi_author_code, record_appended_twice_reads_the_last)
{
    const bytes_t file = PICTURE + record("First", 0, "one", 0) + record("Second", 1, "two", 1);
    EXPECT_TRUE(read(file));
    expect_author_code("Second", "two", 1, 1);
    expect_drawn_as(file, PICTURE);
}

TEST_F(ansi_author_code, texts_of_exactly_30_bytes_have_no_nul)
{
    const std::string author = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    const std::string description = "abcdefghijklmnopqrstuvwxyz!@#$";
    ASSERT_EQ(author.size(), 30u);
    const bytes_t file = PICTURE + record(author, 0, description, 0);
    EXPECT_TRUE(read(file));
    EXPECT_EQ(std::string(current_author_code.author), author);
    EXPECT_EQ(std::string(current_author_code.description), description);
    EXPECT_EQ(current_author_code.author[30], 0);
    EXPECT_EQ(current_author_code.description[30], 0);
}

TEST_F(ansi_author_code, texts_are_copied_whole_past_a_nul)
{
    const bytes_t file = PICTURE + record("Al", 0, "Hi", 0, 0x77);
    EXPECT_TRUE(read(file));
    EXPECT_STREQ(current_author_code.author, "Al");
    EXPECT_EQ(std::memcmp(current_author_code.author, &file[file.size() - 62], 30), 0);
    EXPECT_EQ(static_cast<uint8_t>(current_author_code.author[29]), 0x77);
    EXPECT_EQ(std::memcmp(current_author_code.description, &file[file.size() - 31], 30), 0);
    EXPECT_EQ(static_cast<uint8_t>(current_author_code.description[29]), 0x77);
}

TEST_F(ansi_author_code, start_mode_other_than_0_or_1_is_kept)
{
    EXPECT_TRUE(read(PICTURE + record("Jane", 7, "", 9)));
    EXPECT_EQ(current_author_code.start_mode, 7);
    EXPECT_EQ(current_author_code.ansimation, 9);
}

TEST_F(ansi_author_code, no_record_gives_not_in_ansi_and_keeps_start_mode)
{
    ASSERT_TRUE(read(PICTURE + record("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 1,
                                      "a long description text here..", 1)));
    EXPECT_FALSE(read(PICTURE));
    // The start mode is not touched: the display keeps its 50 rows.
    expect_author_code("* Not in Ansi *", "", 1, 1);
    // The texts are replaced whole: nothing of the earlier record is left.
    for (int i = 16; i < 31; ++i) EXPECT_EQ(current_author_code.author[i], 0) << i;
    for (int i = 0; i < 31; ++i) EXPECT_EQ(current_author_code.description[i], 0) << i;
}

TEST_F(ansi_author_code, byte_63_from_the_end_happening_to_be_0x1a_is_taken_as_a_record)
{
    bytes_t file = to_bytes(std::string(100, 'x'));
    file[100 - 63] = 0x1A;
    EXPECT_TRUE(read(file));
    EXPECT_EQ(std::string(current_author_code.author), std::string(30, 'x'));
    EXPECT_EQ(current_author_code.start_mode, 'x');
    EXPECT_EQ(std::string(current_author_code.description), std::string(30, 'x'));
    EXPECT_EQ(current_author_code.ansimation, 'x');
}

TEST_F(ansi_author_code, nothing_else_is_tested)
{
    // Other 0x1A bytes before the marker, and odd field values, do not matter.
    bytes_t file = to_bytes(std::string(10, '\x1a')) + record("\x1a\x1a", 0x1A, "\x1a", 0x1A);
    EXPECT_TRUE(read(file));
    EXPECT_STREQ(current_author_code.author, "\x1a\x1a");
    EXPECT_EQ(current_author_code.start_mode, 0x1A);
}

TEST_F(ansi_author_code, data_shorter_than_63_bytes_has_no_record)
{
    for (size_t n = 0; n < 63; ++n) {
        SCOPED_TRACE(testing::Message() << "n = " << n);
        // Every byte a marker: a read of any of them would find a "record".
        EXPECT_FALSE(read(bytes_t(n, 0x1A)));
        EXPECT_STREQ(current_author_code.author, "* Not in Ansi *");
    }
    EXPECT_TRUE(read(bytes_t(63, 0x1A)));
}

TEST_F(ansi_author_code, file_over_64000_bytes_is_read_up_to_64000)
{
    // The viewer reads only the first 64000 bytes; the record at the file's
    // real end is out of sight and the byte tested is 63 before byte 64000.
    bytes_t file = to_bytes(std::string(70000 - 63, 'x')) + record("Jane", 1, "Big", 0);
    const bytes_t loaded(file.begin(), file.begin() + MAX_PICTURE_BYTES);
    EXPECT_FALSE(read(loaded));
    EXPECT_STREQ(current_author_code.author, "* Not in Ansi *");
    EXPECT_STREQ(current_author_code.description, "");

    file[MAX_PICTURE_BYTES - 63] = 0x1A;
    const bytes_t loaded_again(file.begin(), file.begin() + MAX_PICTURE_BYTES);
    EXPECT_TRUE(read(loaded_again));
    EXPECT_EQ(std::string(current_author_code.author), std::string(30, 'x'));
}

TEST_F(ansi_author_code, record_ending_exactly_64000_bytes)
{
    const bytes_t file =
        to_bytes(std::string(MAX_PICTURE_BYTES - 63, '\n')) + record("Jane", 1, "Tall", 0);
    ASSERT_EQ(file.size(), size_t{MAX_PICTURE_BYTES});
    EXPECT_TRUE(read(file));
    EXPECT_STREQ(current_author_code.author, "Jane");
    // 63937 line feeds: the 16-bit row wraps to -32768 after 32767, which
    // stays the highest row.
    EXPECT_EQ(render(file).line_count, 32767);
}

TEST_F(ansi_author_code, carriage_return_right_before_the_marker_draws_the_record)
{
    const bytes_t rec = record("Jane", 1, "Desc", 0);
    const bytes_t file = to_bytes("AB\r") + rec;
    EXPECT_TRUE(read(file));
    const rendered r = render(file);
    // The record's 63 bytes, marker first, stand as glyphs after "AB": the
    // bytes of the record meet no line feed, ESC, backspace, tab or 0x1C.
    EXPECT_TRUE(r.page == page_showing(to_bytes("AB") + rec))
        << page_text::show_region(r.page.data(), 0, 1);
    EXPECT_EQ(r.page[4], 0x1A);
    EXPECT_EQ(r.line_count, 0);
}

TEST_F(ansi_author_code, open_escape_sequence_swallows_the_marker)
{
    const bytes_t rec = record("Zed", 0, "Q", 0);
    const struct {
        const char* picture;
        size_t record_bytes_swallowed;
        uint8_t glyph_after_ab;  // the first byte of the record drawn
    } cases[] = {
        // ESC last: the marker is the skipped byte, "Z" the final byte
        // (nothing), and the rest of the record is drawn.
        {"AB" ESC, 2, 'e'},
        // A sequence waiting for its final byte: the marker is swallowed as it.
        {"AB" ESC "[5", 1, 'Z'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const bytes_t file = to_bytes(c.picture) + rec;
        EXPECT_TRUE(read(file));
        const rendered r = render(file);
        const bytes_t drawn =
            to_bytes("AB") + bytes_t(rec.begin() + c.record_bytes_swallowed, rec.end());
        EXPECT_TRUE(r.page == page_showing(drawn)) << page_text::show_region(r.page.data(), 0, 1);
        EXPECT_EQ(r.page[4], c.glyph_after_ab);
        EXPECT_EQ(r.line_count, 0);
    }
}

TEST_F(ansi_author_code, picture_already_ending_in_0x1a_keeps_the_record_hidden)
{
    // The picture's own 0x1A opens a step and ends it, so even a CR right
    // before the marker does not bring the record out.
    const bytes_t file = to_bytes("AB\x1a\r") + record("Jane", 1, "Desc", 0);
    EXPECT_TRUE(read(file));
    expect_drawn_as(file, to_bytes("AB"));
    EXPECT_EQ(render(file).line_count, 0);
}

}  // namespace
