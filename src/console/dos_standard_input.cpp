// Standard input read as one file.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "console/dos.h"
#include "console/host.h"

namespace {

// What standard input held, up to the first read's count; read once, since
// a pipe cannot be read again.
std::vector<uint8_t> standard_input_bytes;
bool standard_input_read = false;
bool standard_input_failed = false;

constexpr size_t PASS_OVER_CHUNK = 4096;

// Reads into `kept` up to `limit` bytes, then reads on to the end without
// keeping anything. False on a read error.
bool read_to_end(int descriptor, std::vector<uint8_t>& kept, size_t limit)
{
    uint8_t chunk[PASS_OVER_CHUNK];
    for (;;) {
        ssize_t got = read(descriptor, chunk, sizeof chunk);
        // A pipe may keep its writer's pace for ever: a signal that ends the
        // program must end it here too, not when the pipe does.
        if (got < 0 && errno == EINTR) {
            current_host().check_break();
            continue;
        }
        if (got < 0) return false;
        if (got == 0) return true;
        size_t room = limit - kept.size();
        size_t keep = std::min(room, static_cast<size_t>(got));
        kept.insert(kept.end(), chunk, chunk + keep);
    }
}

}  // namespace

int32_t dos_read_standard_input(uint8_t* buffer, uint16_t count)
{
    if (!standard_input_read) {
        standard_input_read = true;
        // A terminal's keys belong to the viewer, and in raw mode it has no
        // end of file: a picture can only come from a pipe or a file.
        standard_input_failed =
            isatty(STDIN_FILENO) == 1 || !read_to_end(STDIN_FILENO, standard_input_bytes, count);
    }
    if (standard_input_failed) return -1;
    size_t bytes = std::min(standard_input_bytes.size(), static_cast<size_t>(count));
    std::memcpy(buffer, standard_input_bytes.data(), bytes);
    return static_cast<int32_t>(bytes);
}

void reset_standard_input()
{
    standard_input_bytes.clear();
    standard_input_read = false;
    standard_input_failed = false;
}
