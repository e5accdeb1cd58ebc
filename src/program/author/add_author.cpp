// The add-author command: a short dialogue that asks for the author, the row
// count, a description and the animation flag, and appends them to a picture
// as one author code record.
//
// This is the only place the program writes into a user's picture, so the
// record goes to the file in one piece after the last answer, and a record
// that does not reach the disk whole is taken back out again: the picture is
// either left as it was or gains one whole record.
//
// A picture that ends in a SAUCE block keeps it last, where every other art
// tool looks for it: the record goes in just before the block.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/dos.h"
#include "formats/author_code.h"
#include "formats/picture_file.h"
#include "formats/sauce.h"
#include "program/author/author.h"
#include "program/viewer/file_ends.h"

namespace {

constexpr int16_t VERSION_MAJOR = 3;
constexpr int16_t VERSION_MINOR = 0;

constexpr uint8_t PROMPT_ATTRIBUTE = 7;        // light grey on black
constexpr uint8_t FIELD_TEXT_ATTRIBUTE = 7;    // light grey on black
constexpr uint8_t FIELD_CURSOR_ATTRIBUTE = 2;  // green on black
constexpr uint8_t CLOSING_ATTRIBUTE = 6;       // brown on black

constexpr int16_t FIELD_LENGTH = 30;
static_assert(FIELD_LENGTH == AUTHOR_RECORD_AUTHOR_BYTES);
static_assert(FIELD_LENGTH == AUTHOR_RECORD_DESCRIPTION_BYTES);
constexpr size_t FIELD_BUFFER_BYTES = FIELD_LENGTH + 1;  // the text and the NUL the editor writes

constexpr int KEY_FIFTY_ROWS = '5';
constexpr int KEY_YES = 'y';
constexpr int KEY_YES_UPPER = 'Y';

// ------------------------------------------------------------- the file

// Whether anything stands at the name already (a dangling link included). An
// answer other than "nothing there" counts as taken, so that the adder only
// ever removes a file it has just created itself.
bool name_taken(const char* file_name)
{
    return dos_get_attributes(file_name) != DOS_FILE_NOT_FOUND;
}

buffered_file* open_for_appending(const char* file_name, bool* created)
{
    bool taken = name_taken(file_name);
    buffered_file* file = buffered_open(file_name, "ab");
    *created = file != nullptr && !taken;
    return file;
}

// Tells before the dialogue whether the record could be appended: the
// picture is there (a record alone is no picture) and opens for appending.
bool can_append(const char* file_name)
{
    if (!name_taken(file_name)) return false;
    buffered_file* file = buffered_open(file_name, "ab");
    if (file == nullptr) return false;
    buffered_close(file);
    return true;
}

// The format the viewer reads the file in, by what it holds (its SAUCE
// record, its signature) and then its name, as for every picture. Only ANSI,
// plain text among it, takes an author code: in another format the record
// shifts a font and palette trailer, or reads as a row of cells.
picture_format format_of(const char* file_name)
{
    int handle = dos_open_read(file_name);
    if (handle == DOS_INVALID_HANDLE) return picture_format::ansi;
    file_ends ends;
    bool read = read_file_ends(handle, ends);
    dos_close(handle);
    if (!read) return picture_format::ansi;
    return picture_file(ends.head.data(), ends.head.size(), ends.tail.data(), ends.tail.size(),
                        static_cast<uint64_t>(ends.size), file_name)
        .format;
}

// A close that fails after the record was seen on the disk leaves no stream
// to cut with, so the file is opened again for the cut.
void cut_back_closed_file(const char* file_name, long former_length,
                          const uint8_t record[AUTHOR_RECORD_BYTES])
{
    buffered_file* file = buffered_open(file_name, "ab");
    if (file == nullptr) return;
    buffered_take_back(file, former_length, record, AUTHOR_RECORD_BYTES);
    buffered_close(file);
}

// One write for the whole record. A full disk shows only when the stream is
// flushed, so the length on the disk is asked for before the close: it
// flushes, and it must have grown by exactly one record. On any failure what
// this run added comes out again, or the file goes away when this append
// created it.
bool append_record(const char* file_name, const uint8_t record[AUTHOR_RECORD_BYTES])
{
    bool created = false;
    buffered_file* file = open_for_appending(file_name, &created);
    if (file == nullptr) return false;
    long former_length = buffered_length(file);
    bool written = former_length >= 0 &&
                   buffered_write_block(file, record, AUTHOR_RECORD_BYTES) == AUTHOR_RECORD_BYTES &&
                   buffered_length(file) == former_length + static_cast<long>(AUTHOR_RECORD_BYTES);
    if (!written && former_length >= 0)
        buffered_take_back(file, former_length, record, AUTHOR_RECORD_BYTES);
    bool closed = buffered_close(file) == 0;
    if (written && closed) return true;
    if (created) {
        dos_delete(file_name);
    } else if (written) {
        cut_back_closed_file(file_name, former_length, record);
    }
    return false;
}

// The SAUCE block at the end of an open file, read into `block`; false when
// the file has none (or its end cannot be read).
bool read_sauce_block(buffered_file* file, long length, std::vector<uint8_t>& block)
{
    if (length <= 0) return false;
    size_t tail_size = std::min(static_cast<size_t>(length), SAUCE_BLOCK_MAX_BYTES);
    std::vector<uint8_t> tail(tail_size);
    long tail_start = length - static_cast<long>(tail_size);
    if (buffered_seek(file, tail_start) != 0 ||
        buffered_read_block(file, tail.data(), tail_size) != tail_size)
        return false;
    sauce_record sauce = read_sauce(tail.data(), tail_size, static_cast<uint64_t>(length));
    if (!sauce.found) return false;
    block.assign(tail.begin() + static_cast<long>(sauce.block_start - tail_start), tail.end());
    return true;
}

// Writes `bytes` at `offset` and tells whether the file then has `length`
// bytes on the disk (asking for it flushes the stream).
bool write_at(buffered_file* file, long offset, const uint8_t* bytes, size_t count, long length)
{
    return buffered_seek(file, offset) == 0 && buffered_write_block(file, bytes, count) == count &&
           buffered_length(file) == length;
}

// The bytes the file gains past its former end: the last of the block, which
// is always longer than the record.
static_assert(SAUCE_RECORD_BYTES > AUTHOR_RECORD_BYTES);
const uint8_t* grown_tail(const std::vector<uint8_t>& block)
{
    return block.data() + block.size() - AUTHOR_RECORD_BYTES;
}

// Puts the file back as it was (the block where it stood, and the length),
// but only while it is as this run left it: all it holds past its former end
// is a beginning of what this run wrote there. A writer that does not lock
// may have added to the file meanwhile, and what it added is never cut off.
void restore_block(buffered_file* file, const std::vector<uint8_t>& block, long former_length)
{
    // Cut first, so that writing the block back needs no room.
    if (buffered_take_back(file, former_length, grown_tail(block), AUTHOR_RECORD_BYTES) != 0)
        return;
    long block_start = former_length - static_cast<long>(block.size());
    write_at(file, block_start, block.data(), block.size(), former_length);
}

// The file grows first, by the last AUTHOR_RECORD_BYTES bytes of the block:
// growing is what a full disk or a size limit refuses, and then the file is
// only cut back. The record and the rest of the block then go over the old
// block, which takes no new room.
bool insert_before_block(buffered_file* file, const std::vector<uint8_t>& block, long former_length,
                         const uint8_t record[AUTHOR_RECORD_BYTES])
{
    std::vector<uint8_t> moved(record, record + AUTHOR_RECORD_BYTES);
    moved.insert(moved.end(), block.begin(), block.end());
    long new_length = former_length + static_cast<long>(AUTHOR_RECORD_BYTES);
    long block_start = former_length - static_cast<long>(block.size());
    if (!write_at(file, former_length, grown_tail(block), AUTHOR_RECORD_BYTES, new_length) ||
        !write_at(file, block_start, moved.data(), block.size(), new_length)) {
        restore_block(file, block, former_length);
        return false;
    }
    return true;
}

// The record before the file's SAUCE block, or at its end when it has none.
bool add_record(const char* file_name, const uint8_t record[AUTHOR_RECORD_BYTES])
{
    buffered_file* file = buffered_open(file_name, "r+b");
    if (file == nullptr) return append_record(file_name, record);
    long former_length = buffered_length(file);
    std::vector<uint8_t> block;
    if (!read_sauce_block(file, former_length, block)) {
        // A block that could not be read may still be there: the record must
        // not go after it.
        bool read_failed = buffered_read_failed(file);
        buffered_close(file);
        return !read_failed && append_record(file_name, record);
    }
    bool written = insert_before_block(file, block, former_length, record);
    if (buffered_close(file) == 0) return written;
    // The close failed: the file is opened again to be put back.
    file = buffered_open(file_name, "r+b");
    if (file != nullptr) {
        if (written) restore_block(file, block, former_length);
        buffered_close(file);
    }
    return false;
}

// ------------------------------------------------------------- the dialogue

// The editor leaves what the buffer held after the closing NUL, which after
// Backspace or Ctrl-X is text the user took back; zeros go there instead, so
// nothing but the answer reaches the picture.
void read_text_field(uint8_t buffer[FIELD_BUFFER_BYTES])
{
    int16_t length = edit_line(FIELD_LENGTH, buffer, FIELD_TEXT_ATTRIBUTE, FIELD_CURSOR_ATTRIBUTE);
    std::memset(buffer + length, 0, FIELD_BUFFER_BYTES - static_cast<size_t>(length));
}

// The backspace steps onto the block cursor the editor left after the text
// and the blank wipes it, before the next line begins.
void ask_start_mode(uint8_t* start_mode)
{
    set_text_attribute(PROMPT_ATTRIBUTE);
    console_print("%c \n\rStart up in 5>0 or 2>5 lines? ", KEY_BACKSPACE);
    // An extended key gives 0 here; its scan code stays for the description.
    *start_mode = read_key() == KEY_FIFTY_ROWS ? 1 : 0;
    console_print("\n\r");
}

void ask_ansimation(uint8_t* ansimation)
{
    set_text_attribute(CLOSING_ATTRIBUTE);
    console_print("%c \n\rIs this an ansimation ?", KEY_BACKSPACE);
    int key = read_key();
    *ansimation = key == KEY_YES || key == KEY_YES_UPPER ? 1 : 0;
}

}  // namespace

int add_author_code(const char* file_name)
{
    set_text_attribute(PROMPT_ATTRIBUTE);
    console_print("Brindlecap %d.%d Author Code Adder\n", VERSION_MAJOR, VERSION_MINOR);
    if (!can_append(file_name)) {
        // Ended here, without shut-down, so the message stays on the screen.
        // A picture in a pack is there, but may not be changed.
        bool in_pack = dos_extended_error() == DOS_ERROR_WRITE_PROTECTED;
        console_print(in_pack ? "Error: a pack is read-only.\n" : "Error: file does not exit.\n");
        dos_exit(AUTHOR_CODE_NOT_ADDED);
    }
    picture_format format = format_of(file_name);
    if (format != picture_format::ansi) {
        console_print("\rError: an author code is for ANSI and plain text, not %s.\n",
                      picture_format_name(format));
        dos_exit(AUTHOR_CODE_NOT_ADDED);
    }

    uint8_t author[FIELD_BUFFER_BYTES] = {};
    uint8_t description[FIELD_BUFFER_BYTES] = {};
    uint8_t start_mode = 0;
    uint8_t ansimation = 0;
    console_print("\rEnter author of ansi:");
    read_text_field(author);
    ask_start_mode(&start_mode);
    // The cursor stands in column 1 here, so the backspace stays put.
    console_print("%c \n\rEnter a description: ", KEY_BACKSPACE);
    read_text_field(description);
    ask_ansimation(&ansimation);

    uint8_t record[AUTHOR_RECORD_BYTES];
    build_author_record(record, author, start_mode, description, ansimation);
    if (!add_record(file_name, record)) {
        console_print("%s", AUTHOR_CODE_FAILED_MESSAGE);
        return AUTHOR_CODE_NOT_ADDED;
    }
    console_print("Author code has been added to the ansi.");
    return AUTHOR_CODE_ADDED;
}
