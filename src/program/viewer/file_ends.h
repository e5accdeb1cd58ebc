// A file's first and last bytes, read through the DOS services: what tells
// its format and holds its author code and SAUCE block, for the places that
// look at a file without showing it (the file list, the adder).
#pragma once

#include <cstdint>
#include <vector>

struct file_ends {
    std::vector<uint8_t> head;  // up to the bytes the viewer loads
    std::vector<uint8_t> tail;  // the last bytes, as many as a SAUCE block takes
    long size = 0;
};

// Reads the ends of the file open as `handle`; false when a read of it
// fails or its length cannot be found (the extended error says why). A
// tail that cannot be had is left empty.
bool read_file_ends(int handle, file_ends& ends);
// The same of standard input, as far as the viewer loads it (what was read
// of it is kept, so the viewer gets the same bytes). False when it cannot
// be read.
bool read_standard_input_ends(file_ends& ends);
