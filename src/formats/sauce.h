// The SAUCE block: the 128-byte record that art tools put at the very end of
// a picture file, the comment lines that may stand before it, and the 1Ah
// end-of-file byte that usually comes first so that a DOS "type" stops there.
//
// The reader is pure: it gets a file's last bytes and the file's length and
// gives every field and where the block starts, never reading outside the
// bytes it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/text_mode.h"

// The record's layout, offsets counted from its first byte.
constexpr size_t SAUCE_RECORD_BYTES = 128;
constexpr size_t SAUCE_ID_OFFSET = 0;
constexpr size_t SAUCE_ID_BYTES = 5;
constexpr size_t SAUCE_VERSION_OFFSET = 5;
constexpr size_t SAUCE_VERSION_BYTES = 2;
constexpr size_t SAUCE_TITLE_OFFSET = 7;
constexpr size_t SAUCE_TITLE_BYTES = 35;
constexpr size_t SAUCE_AUTHOR_OFFSET = 42;
constexpr size_t SAUCE_AUTHOR_BYTES = 20;
constexpr size_t SAUCE_GROUP_OFFSET = 62;
constexpr size_t SAUCE_GROUP_BYTES = 20;
constexpr size_t SAUCE_DATE_OFFSET = 82;
constexpr size_t SAUCE_DATE_BYTES = 8;
constexpr size_t SAUCE_FILE_SIZE_OFFSET = 90;
constexpr size_t SAUCE_DATA_TYPE_OFFSET = 94;
constexpr size_t SAUCE_FILE_TYPE_OFFSET = 95;
constexpr size_t SAUCE_TYPE_INFO_OFFSET = 96;  // four 16-bit numbers, low byte first
constexpr size_t SAUCE_TYPE_INFO_COUNT = 4;
constexpr size_t SAUCE_COMMENT_COUNT_OFFSET = 104;
constexpr size_t SAUCE_FLAGS_OFFSET = 105;
constexpr size_t SAUCE_FONT_NAME_OFFSET = 106;
constexpr size_t SAUCE_FONT_NAME_BYTES = 22;
static_assert(SAUCE_FONT_NAME_OFFSET + SAUCE_FONT_NAME_BYTES == SAUCE_RECORD_BYTES);

// The comment block: "COMNT", then the record's count of 64-byte lines.
constexpr size_t SAUCE_COMMENT_ID_BYTES = 5;
constexpr size_t SAUCE_COMMENT_LINE_BYTES = 64;
constexpr size_t SAUCE_MAX_COMMENT_LINES = 255;
constexpr uint8_t SAUCE_END_OF_FILE = 0x1A;

// The most bytes a SAUCE block can take at a file's end: the end-of-file
// byte, a full comment block and the record. A reader handed this many last
// bytes of a file (or the whole file, when shorter) sees every block.
constexpr size_t SAUCE_BLOCK_MAX_BYTES = 1 + SAUCE_COMMENT_ID_BYTES +
                                         SAUCE_MAX_COMMENT_LINES * SAUCE_COMMENT_LINE_BYTES +
                                         SAUCE_RECORD_BYTES;

// Data types whose flags describe text-mode display (character and binary
// text pictures); other types give the flags no meaning.
constexpr uint8_t SAUCE_DATA_TYPE_CHARACTER = 1;
constexpr uint8_t SAUCE_DATA_TYPE_BINARY_TEXT = 5;

enum class sauce_letter_spacing { legacy, eight_pixels, nine_pixels, invalid };
enum class sauce_aspect_ratio { legacy, stretch, square, invalid };

struct sauce_record {
    bool found = false;
    // Texts in code page 437, as the file holds them, with the padding
    // (trailing spaces, and anything from a NUL on) removed.
    std::string title;
    std::string author;
    std::string group;
    std::string date;  // CCYYMMDD when the maker filled it in
    uint32_t file_size = 0;
    uint8_t data_type = 0;
    uint8_t file_type = 0;
    uint16_t type_info[SAUCE_TYPE_INFO_COUNT] = {};
    uint8_t comment_count = 0;  // as the record says; comments holds the lines found
    uint8_t flags = 0;
    bool ice_colours = false;  // attribute bit 7 is a bright background, not blink
    sauce_letter_spacing letter_spacing = sauce_letter_spacing::legacy;
    sauce_aspect_ratio aspect_ratio = sauce_aspect_ratio::legacy;
    std::string font_name;
    std::vector<std::string> comments;

    // File offsets: where the block starts (its 1Ah, else its comment block,
    // else the record), where the comment block starts (the record's offset
    // when there is none), and the record's own. Everything before
    // block_start is the file as it was before the block was added.
    uint64_t block_start = 0;
    uint64_t comments_start = 0;
    uint64_t record_start = 0;
};

// Reads the SAUCE block of a file `file_size` bytes long whose last
// `tail_size` bytes are tail[0 .. tail_size) (tail_size <= file_size; a tail
// of SAUCE_BLOCK_MAX_BYTES or the whole file sees every block). Not found
// when the last 128 bytes are not "SAUCE" version "00". A comment count that
// does not point at a "COMNT" inside the tail gives the record without its
// comments, the block then starting at the record.
sauce_record read_sauce(const uint8_t* tail, size_t tail_size, uint64_t file_size);

// The card's font a SAUCE font name asks for, as the ROM fonts a VGA carries:
// its glyphs' scan lines (16 for "IBM VGA", 8 for "IBM VGA50" and
// "IBM EGA43", 14 for "IBM EGA"), the rows of the mode it was drawn in, and
// whether the name is served exactly. Code-page 437 variants ("IBM VGA 437")
// are the same fonts; a name of another code page or machine is not to be
// had, and the VGA's 8x16 font stands in for it.
struct sauce_font_choice {
    int height = CELL_HEIGHT_80X25;
    bool fifty_rows = false;  // drawn in 80x50 (VGA50) or 80x43 (EGA43): 8-line cells
    bool served = true;       // false: a stand-in for a font not to be had
    bool named = false;       // the record names a font at all
};
sauce_font_choice sauce_font(const sauce_record& sauce);

// The columns a character picture of ASCII, ANSI or ANSImation says it was
// drawn in (its first type info), or 0 when it says none.
int sauce_character_columns(const sauce_record& sauce);

// The dots a character the record asks for: 8, 9, or 0 when it does not say.
int sauce_dots(const sauce_record& sauce);

// The date as YYYY-MM-DD when it is eight digits, else as stored.
std::string sauce_date_text(const sauce_record& sauce);
