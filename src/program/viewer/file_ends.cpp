/*
 * Fills a file_ends with a file's first and last bytes through the DOS calls; standard input, read
 * once, gives its head as its tail too.
 */
#include "program/viewer/file_ends.h"

#include <algorithm>

#include "console/dos.h"
#include "formats/picture.h"
#include "formats/sauce.h"

bool read_file_ends(int handle, file_ends& ends)
{
    ends.head.resize(MAX_PICTURE_BYTES);
    // The head is read before seeking to the end, so it comes from the handle's current position.
    dos_read_result head = dos_read(handle, ends.head.data(), MAX_PICTURE_BYTES);
    ends.head.resize(head.count);
    ends.size = dos_seek(handle, 0, DOS_SEEK_END);
    if (head.failed || ends.size < 0) return false;
    // For example, a 50-byte file gives a 50-byte tail, its whole content.
    auto tail_bytes =
        static_cast<uint16_t>(std::min(static_cast<size_t>(ends.size), SAUCE_BLOCK_MAX_BYTES));
    ends.tail.resize(tail_bytes);
    dos_read_result tail = {};
    if (dos_seek(handle, ends.size - tail_bytes, DOS_SEEK_START) >= 0)
        tail = dos_read(handle, ends.tail.data(), tail_bytes);
    // A short tail read leaves no partial tail.
    if (tail.count != tail_bytes) ends.tail.clear();
    return !tail.failed;
}

bool read_standard_input_ends(file_ends& ends)
{
    ends.head.resize(MAX_PICTURE_BYTES);
    int32_t read = dos_read_standard_input(ends.head.data(), MAX_PICTURE_BYTES);
    if (read < 0) return false;
    ends.head.resize(static_cast<size_t>(read));
    ends.tail = ends.head;
    ends.size = read;
    return true;
}
