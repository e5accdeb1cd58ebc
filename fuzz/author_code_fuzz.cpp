// read_author_code for every length of the input, 0 to its size
// (at most 64000): the whole input in an exact-size heap copy, and the short
// lengths (below 63, where nothing may be read) each in an exact-size copy of
// their own. Checks the result and the current author code against the
// record's rules: recognised exactly when n >= 63 and byte n - 63 is 0x1A; then the
// four fields are the record's bytes and both texts end in a 0; otherwise
// "* Not in Ansi *", an empty description, start_mode and ansimation kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/ansi.h"
#include "formats/author_code.h"
#include "program/viewer/viewer_state.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void check_one(const uint8_t* data, uint16_t n)
{
    // Something else in the fields beforehand, to see what is kept.
    std::memset(&current_author_code, 0x5A, sizeof current_author_code);
    current_author_code.author[30] = 0;
    current_author_code.description[30] = 0;
    const bool found = read_author_code(data, n);
    const bool expected =
        n >= AUTHOR_RECORD_BYTES && data[n - AUTHOR_RECORD_BYTES] == AUTHOR_RECORD_MARKER;
    check(found == expected);
    if (found) {
        const uint8_t* record = data + (n - AUTHOR_RECORD_BYTES);
        check(std::memcmp(current_author_code.author, record + AUTHOR_RECORD_AUTHOR_OFFSET, 30) ==
              0);
        check(current_author_code.author[30] == 0);
        check(current_author_code.start_mode == record[AUTHOR_RECORD_START_MODE_OFFSET]);
        check(std::memcmp(current_author_code.description,
                          record + AUTHOR_RECORD_DESCRIPTION_OFFSET, 30) == 0);
        check(current_author_code.description[30] == 0);
        check(current_author_code.ansimation == record[AUTHOR_RECORD_ANSIMATION_OFFSET]);
    } else {
        check(std::strcmp(current_author_code.author, "* Not in Ansi *") == 0);
        check(current_author_code.description[0] == 0);
        check(current_author_code.start_mode == 0x5A);
        check(current_author_code.ansimation == 0x5A);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size > static_cast<size_t>(MAX_PICTURE_BYTES)) size = MAX_PICTURE_BYTES;
    std::vector<uint8_t> whole(input, input + size);
    for (size_t n = 0; n <= size; ++n) {
        if (n < AUTHOR_RECORD_BYTES) {
            std::vector<uint8_t> exact(input, input + n);
            check_one(exact.data(), static_cast<uint16_t>(n));
        } else {
            check_one(whole.data(), static_cast<uint16_t>(n));
        }
    }
    // The whole input once more in a copy of exactly its size.
    std::vector<uint8_t> exact(input, input + size);
    check_one(exact.data(), static_cast<uint16_t>(size));
    reset_author_code_state();
    return 0;
}
