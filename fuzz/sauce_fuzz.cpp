// read_sauce on the input as a whole file, and on its last bytes as the tail
// of a longer file, each from an exact-size copy so that a read outside the
// bytes shows. Checks the result against the block's rules: found only with
// "SAUCE00" in the last 128 bytes; the offsets in order and inside the file;
// the comments only when "COMNT" stands where the count puts it; no text
// longer than its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/sauce.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void check_fields(const sauce_record& sauce)
{
    check(sauce.title.size() <= SAUCE_TITLE_BYTES);
    check(sauce.author.size() <= SAUCE_AUTHOR_BYTES);
    check(sauce.group.size() <= SAUCE_GROUP_BYTES);
    check(sauce.date.size() <= SAUCE_DATE_BYTES);
    check(sauce.font_name.size() <= SAUCE_FONT_NAME_BYTES);
    check(sauce.comments.empty() || sauce.comments.size() == sauce.comment_count);
    for (const std::string& line : sauce.comments) check(line.size() <= SAUCE_COMMENT_LINE_BYTES);
    check(!sauce.ice_colours || (sauce.flags & 1) != 0);
}

void check_one(const uint8_t* tail, size_t tail_size, uint64_t file_size)
{
    std::vector<uint8_t> exact(tail, tail + tail_size);
    sauce_record sauce = read_sauce(exact.data(), exact.size(), file_size);
    bool expected = tail_size >= SAUCE_RECORD_BYTES &&
                    std::memcmp(tail + tail_size - SAUCE_RECORD_BYTES, "SAUCE00", 7) == 0;
    check(sauce.found == expected);
    if (!sauce.found) return;
    check_fields(sauce);
    check(sauce.record_start == file_size - SAUCE_RECORD_BYTES);
    check(sauce.block_start <= sauce.comments_start);
    check(sauce.comments_start <= sauce.record_start);
    check(sauce.comments_start - sauce.block_start <= 1);
    check(file_size - sauce.block_start <= tail_size);
    const uint8_t* at = tail + (tail_size - (file_size - sauce.comments_start));
    if (!sauce.comments.empty()) check(std::memcmp(at, "COMNT", 5) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    check_one(input, size, size);
    // The same bytes as the end of a file far longer than the viewer reads.
    constexpr uint64_t LONG_FILE = 1000000;
    check_one(input, size, LONG_FILE + size);
    return 0;
}
