/*
 * Builds SAUCE bytes for tests. sauce_record_bytes starts from a zero-filled record and writes
 * each field at its offset through put_text and put_number. sauce_block puts the optional
 * end-of-file byte and a COMNT block of space-padded comment lines before that record.
 */
#include "support/sauce_block.h"

#include "formats/sauce.h"

namespace {

// Writes exactly field_bytes characters: the text cut off past that width, or followed by padding,
// so "Ann" in a 5-byte field padded with ' ' gives "Ann  ".
void put_text(std::string& bytes, size_t offset, size_t field_bytes, const std::string& text,
              char padding)
{
    for (size_t i = 0; i < field_bytes; ++i)
        bytes[offset + i] = i < text.size() ? text[i] : padding;
}

// Little-endian, low byte first: 80 at width 2 gives 0x50 then 0x00, and any bytes above the width
// are dropped.
void put_number(std::string& bytes, size_t offset, uint32_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

std::string sauce_record_bytes(const sauce_fields& fields)
{
    std::string record(SAUCE_RECORD_BYTES, '\0');
    put_text(record, SAUCE_ID_OFFSET, SAUCE_ID_BYTES, "SAUCE", ' ');
    put_text(record, SAUCE_VERSION_OFFSET, SAUCE_VERSION_BYTES, fields.version, ' ');
    put_text(record, SAUCE_TITLE_OFFSET, SAUCE_TITLE_BYTES, fields.title, fields.padding);
    put_text(record, SAUCE_AUTHOR_OFFSET, SAUCE_AUTHOR_BYTES, fields.author, fields.padding);
    put_text(record, SAUCE_GROUP_OFFSET, SAUCE_GROUP_BYTES, fields.group, fields.padding);
    put_text(record, SAUCE_DATE_OFFSET, SAUCE_DATE_BYTES, fields.date, ' ');
    put_number(record, SAUCE_FILE_SIZE_OFFSET, fields.file_size, 4);
    record[SAUCE_DATA_TYPE_OFFSET] = static_cast<char>(fields.data_type);
    record[SAUCE_FILE_TYPE_OFFSET] = static_cast<char>(fields.file_type);
    put_number(record, SAUCE_TYPE_INFO_OFFSET, fields.columns, 2);
    put_number(record, SAUCE_TYPE_INFO_OFFSET + 2, fields.lines, 2);
    // A comment_count of zero or more lets the record claim a number of lines other than the ones
    // written; -1 uses the real count.
    int count =
        fields.comment_count >= 0 ? fields.comment_count : static_cast<int>(fields.comments.size());
    record[SAUCE_COMMENT_COUNT_OFFSET] = static_cast<char>(count);
    record[SAUCE_FLAGS_OFFSET] = static_cast<char>(fields.flags);
    // The font name is padded with NUL bytes, unlike the space-padded texts above.
    put_text(record, SAUCE_FONT_NAME_OFFSET, SAUCE_FONT_NAME_BYTES, fields.font_name, '\0');
    return record;
}

std::string sauce_block(const sauce_fields& fields)
{
    std::string block;
    if (fields.end_of_file) block += static_cast<char>(SAUCE_END_OF_FILE);
    if (!fields.comments.empty()) block += "COMNT";
    for (const std::string& line : fields.comments) {
        std::string padded(SAUCE_COMMENT_LINE_BYTES, ' ');
        put_text(padded, 0, SAUCE_COMMENT_LINE_BYTES, line, ' ');
        block += padded;
    }
    return block + sauce_record_bytes(fields);
}
