// Standard input read as one file.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "console/dos.h"
#include "console/host.h"

namespace {

// What standard input held, as far as it has been read; read once, since a
// pipe cannot be read again.
std::vector<uint8_t> standard_input_bytes;
bool standard_input_checked = false;
bool standard_input_ended = false;
bool standard_input_failed = false;

// A pipe gives at most this much a read.
constexpr size_t READ_CHUNK = 65536;

// Reads on into `kept` until it holds `limit` bytes or the input ends; what
// lies beyond the limit is left unread, for a later reading that keeps more.
// A source that never ends (a program writing for ever, /dev/zero) is read
// no further than the reading in use keeps; its writer waits meanwhile, and
// meets its pipe's end when the program ends. An ending request is looked
// for on every pass, since a source that is always ready never interrupts a
// read, and a source that is slow is waited on with the keyboard beside it:
// Esc typed meanwhile ends the input where it stands. False on a read error.
bool read_up_to(int descriptor, std::vector<uint8_t>& kept, size_t limit, bool* ended)
{
    std::array<uint8_t, READ_CHUNK> chunk;
    while (kept.size() < limit) {
        current_host().check_break();
        if (!current_host().wait_readable(descriptor)) {
            *ended = true;
            return true;
        }
        size_t wanted = std::min(chunk.size(), limit - kept.size());
        ssize_t got = read(descriptor, chunk.data(), wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) {
            *ended = true;
            return true;
        }
        kept.insert(kept.end(), chunk.data(), chunk.data() + got);
    }
    return true;
}

}  // namespace

int32_t dos_read_standard_input(uint8_t* buffer, uint32_t count)
{
    return dos_read_standard_input_from(0, buffer, count);
}

int32_t dos_read_standard_input_from(uint64_t offset, uint8_t* buffer, uint32_t count)
{
    if (!standard_input_checked) {
        standard_input_checked = true;
        // A terminal's keys belong to the viewer, and in raw mode it has no
        // end of file: a picture can only come from a pipe or a file.
        standard_input_failed = isatty(STDIN_FILENO) == 1;
    }
    const uint64_t wanted = offset + count;
    if (!standard_input_failed && !standard_input_ended && standard_input_bytes.size() < wanted)
        standard_input_failed = !read_up_to(STDIN_FILENO, standard_input_bytes,
                                            static_cast<size_t>(wanted), &standard_input_ended);
    if (standard_input_failed) return -1;
    const uint64_t kept = standard_input_bytes.size();
    size_t bytes = offset >= kept ? 0 : static_cast<size_t>(std::min<uint64_t>(kept - offset, count));
    if (bytes > 0) std::memcpy(buffer, standard_input_bytes.data() + offset, bytes);
    return static_cast<int32_t>(bytes);
}

void reset_standard_input()
{
    standard_input_bytes.clear();
    standard_input_checked = false;
    standard_input_ended = false;
    standard_input_failed = false;
}
