// The SAUCE reader: the record at the end of the bytes, then its comment
// block and end-of-file byte before it, each checked against the bytes
// actually there.
#include "formats/sauce.h"

#include <cstring>

namespace {

constexpr char SAUCE_ID[] = "SAUCE";
constexpr char SAUCE_VERSION[] = "00";
constexpr char COMMENT_ID[] = "COMNT";

constexpr uint8_t FLAG_ICE_COLOURS = 0x01;
constexpr int LETTER_SPACING_SHIFT = 1;
constexpr int ASPECT_RATIO_SHIFT = 3;
constexpr uint8_t TWO_BIT_FIELD = 0x03;

constexpr size_t DATE_DIGITS = 8;
constexpr size_t YEAR_DIGITS = 4;
constexpr size_t MONTH_DIGITS = 2;

// A text field without its padding: it ends at a NUL (some makers wrote C
// strings), and trailing spaces are only filling.
std::string field_text(const uint8_t* field, size_t bytes)
{
    const void* nul = std::memchr(field, 0, bytes);
    size_t length =
        nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - field) : bytes;
    while (length > 0 && field[length - 1] == ' ') --length;
    return std::string(reinterpret_cast<const char*>(field), length);
}

uint16_t little_endian_16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t little_endian_32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(little_endian_16(bytes)) |
           static_cast<uint32_t>(little_endian_16(bytes + 2)) << 16;
}

bool starts_with(const uint8_t* bytes, const char* text, size_t length)
{
    return std::memcmp(bytes, text, length) == 0;
}

void read_record_fields(const uint8_t* record, sauce_record& sauce)
{
    sauce.title = field_text(record + SAUCE_TITLE_OFFSET, SAUCE_TITLE_BYTES);
    sauce.author = field_text(record + SAUCE_AUTHOR_OFFSET, SAUCE_AUTHOR_BYTES);
    sauce.group = field_text(record + SAUCE_GROUP_OFFSET, SAUCE_GROUP_BYTES);
    sauce.date = field_text(record + SAUCE_DATE_OFFSET, SAUCE_DATE_BYTES);
    sauce.file_size = little_endian_32(record + SAUCE_FILE_SIZE_OFFSET);
    sauce.data_type = record[SAUCE_DATA_TYPE_OFFSET];
    sauce.file_type = record[SAUCE_FILE_TYPE_OFFSET];
    for (size_t i = 0; i < SAUCE_TYPE_INFO_COUNT; ++i)
        sauce.type_info[i] = little_endian_16(record + SAUCE_TYPE_INFO_OFFSET + 2 * i);
    sauce.comment_count = record[SAUCE_COMMENT_COUNT_OFFSET];
    sauce.flags = record[SAUCE_FLAGS_OFFSET];
    sauce.font_name = field_text(record + SAUCE_FONT_NAME_OFFSET, SAUCE_FONT_NAME_BYTES);
}

// The flags mean something only for pictures drawn in text mode.
void split_flags(sauce_record& sauce)
{
    if (sauce.data_type != SAUCE_DATA_TYPE_CHARACTER &&
        sauce.data_type != SAUCE_DATA_TYPE_BINARY_TEXT)
        return;
    sauce.ice_colours = (sauce.flags & FLAG_ICE_COLOURS) != 0;
    sauce.letter_spacing =
        static_cast<sauce_letter_spacing>((sauce.flags >> LETTER_SPACING_SHIFT) & TWO_BIT_FIELD);
    sauce.aspect_ratio =
        static_cast<sauce_aspect_ratio>((sauce.flags >> ASPECT_RATIO_SHIFT) & TWO_BIT_FIELD);
}

// The comment block must start exactly where the record's count puts it;
// anywhere else (a count the maker got wrong, or a block cut off) it is left
// unread and the block starts at the record.
void read_comments(const uint8_t* tail, size_t record_in_tail, sauce_record& sauce)
{
    size_t block_bytes = SAUCE_COMMENT_ID_BYTES + sauce.comment_count * SAUCE_COMMENT_LINE_BYTES;
    if (sauce.comment_count == 0 || block_bytes > record_in_tail) return;
    const uint8_t* block = tail + (record_in_tail - block_bytes);
    if (!starts_with(block, COMMENT_ID, SAUCE_COMMENT_ID_BYTES)) return;
    for (size_t line = 0; line < sauce.comment_count; ++line)
        sauce.comments.push_back(
            field_text(block + SAUCE_COMMENT_ID_BYTES + line * SAUCE_COMMENT_LINE_BYTES,
                       SAUCE_COMMENT_LINE_BYTES));
    sauce.comments_start = sauce.record_start - block_bytes;
}

}  // namespace

sauce_record read_sauce(const uint8_t* tail, size_t tail_size, uint64_t file_size)
{
    sauce_record sauce;
    // A tail longer than the file it claims to end is read as that file.
    if (tail_size > file_size) {
        tail += tail_size - file_size;
        tail_size = static_cast<size_t>(file_size);
    }
    if (tail_size < SAUCE_RECORD_BYTES) return sauce;
    size_t record_in_tail = tail_size - SAUCE_RECORD_BYTES;
    const uint8_t* record = tail + record_in_tail;
    if (!starts_with(record + SAUCE_ID_OFFSET, SAUCE_ID, SAUCE_ID_BYTES) ||
        !starts_with(record + SAUCE_VERSION_OFFSET, SAUCE_VERSION, SAUCE_VERSION_BYTES))
        return sauce;

    sauce.found = true;
    read_record_fields(record, sauce);
    split_flags(sauce);
    sauce.record_start = file_size - SAUCE_RECORD_BYTES;
    sauce.comments_start = sauce.record_start;
    read_comments(tail, record_in_tail, sauce);
    size_t comments_in_tail = record_in_tail - (sauce.record_start - sauce.comments_start);
    bool end_of_file_before =
        comments_in_tail > 0 && tail[comments_in_tail - 1] == SAUCE_END_OF_FILE;
    sauce.block_start = sauce.comments_start - (end_of_file_before ? 1 : 0);
    return sauce;
}

std::string sauce_date_text(const sauce_record& sauce)
{
    const std::string& date = sauce.date;
    if (date.size() != DATE_DIGITS) return date;
    for (char digit : date)
        if (digit < '0' || digit > '9') return date;
    return date.substr(0, YEAR_DIGITS) + '-' + date.substr(YEAR_DIGITS, MONTH_DIGITS) + '-' +
           date.substr(YEAR_DIGITS + MONTH_DIGITS);
}

namespace {

struct named_font {
    const char* name;
    int height;
    bool fifty_rows;
};

// The VGA's and the EGA's own fonts, by the names SAUCE gives them.
constexpr named_font ROM_FONTS[] = {
    {"IBM VGA", CELL_HEIGHT_80X25, false},
    {"IBM VGA50", CELL_HEIGHT_80X50, true},
    {"IBM EGA", CELL_HEIGHT_EGA, false},
    {"IBM EGA43", CELL_HEIGHT_80X50, true},
};
constexpr char CODE_PAGE_437[] = " 437";
constexpr int STAND_IN_HEIGHT = CELL_HEIGHT_80X25;  // the VGA's own 8x16 font

// The name without a trailing " 437": the same glyphs.
std::string without_code_page_437(const std::string& name)
{
    size_t length = sizeof CODE_PAGE_437 - 1;
    if (name.size() > length && name.compare(name.size() - length, length, CODE_PAGE_437) == 0)
        return name.substr(0, name.size() - length);
    return name;
}

}  // namespace

sauce_font_choice sauce_font(const sauce_record& sauce)
{
    sauce_font_choice choice;
    bool text_picture = sauce.data_type == SAUCE_DATA_TYPE_CHARACTER ||
                        sauce.data_type == SAUCE_DATA_TYPE_BINARY_TEXT;
    if (!sauce.found || !text_picture || sauce.font_name.empty()) return choice;
    choice.named = true;
    std::string name = without_code_page_437(sauce.font_name);
    for (const named_font& font : ROM_FONTS) {
        if (name != font.name) continue;
        choice.height = font.height;
        choice.fifty_rows = font.fifty_rows;
        return choice;
    }
    choice.height = STAND_IN_HEIGHT;
    choice.served = false;
    return choice;
}

int sauce_character_columns(const sauce_record& sauce)
{
    // ASCII, ANSI and ANSImation; the file types after them count their
    // width in pixels or not at all, or are read by their own readers.
    constexpr uint8_t LAST_TEXT_FILE_TYPE = 2;
    if (!sauce.found || sauce.data_type != SAUCE_DATA_TYPE_CHARACTER ||
        sauce.file_type > LAST_TEXT_FILE_TYPE)
        return 0;
    return sauce.type_info[0];
}

int sauce_dots(const sauce_record& sauce)
{
    if (!sauce.found) return 0;
    if (sauce.letter_spacing == sauce_letter_spacing::eight_pixels) return CHARACTER_DOTS_NARROW;
    if (sauce.letter_spacing == sauce_letter_spacing::nine_pixels) return CHARACTER_DOTS_WIDE;
    return 0;
}
