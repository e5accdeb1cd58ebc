// render_ansi over any bytes: an exact-size heap copy of the input
// (at most 64000 bytes), so that a read past the length trips ASan, into a
// page with guard bytes on both sides. Checks that no guard byte changes,
// that line_count is never below 0, that two calls store the same page and
// return the same count (the interpreter keeps no state), that a call
// without a page returns the same count, and that the plain reading of the
// rules in tests/support/reference_render.h gives the same page and count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/ansi.h"
#include "support/reference_render.h"

namespace {

constexpr size_t GUARD_BYTES = 4096;
constexpr uint8_t GUARD = 0xA5;

struct guarded_page {
    std::vector<uint8_t> bytes =
        std::vector<uint8_t>(GUARD_BYTES + PAGE_BYTES + GUARD_BYTES, GUARD);

    explicit guarded_page(uint8_t seed)
    {
        // A page that already holds something, as text memory does.
        for (int i = 0; i < PAGE_BYTES; ++i) page()[i] = static_cast<uint8_t>(seed + i * 7);
    }
    uint8_t* page() { return bytes.data() + GUARD_BYTES; }
    bool guards_intact() const
    {
        for (size_t i = 0; i < GUARD_BYTES; ++i) {
            if (bytes[i] != GUARD || bytes[GUARD_BYTES + PAGE_BYTES + i] != GUARD) return false;
        }
        return true;
    }
};

void check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size > static_cast<size_t>(MAX_PICTURE_BYTES)) size = MAX_PICTURE_BYTES;
    const uint8_t seed = size > 0 ? input[0] : 0;
    uint8_t* data = new uint8_t[size == 0 ? 1 : size];
    if (size > 0) std::memcpy(data, input, size);
    // Size 0: the one byte allocated is never to be read; make it a glyph
    // that would show if it were.
    if (size == 0) data[0] = 'X';
    const uint16_t length = static_cast<uint16_t>(size);

    guarded_page first(seed);
    const int16_t first_count = render_ansi(data, length, first.page());
    check(first_count >= 0);
    check(first.guards_intact());

    guarded_page second(seed);
    const int16_t second_count = render_ansi(data, length, second.page());
    check(second_count == first_count);
    check(first.bytes == second.bytes);

    // The same data again over the drawn page changes nothing.
    check(render_ansi(data, length, second.page()) == first_count);
    check(first.bytes == second.bytes);

    check(render_ansi(data, length, nullptr) == first_count);

    guarded_page reference(seed);
    check(reference_render_ansi(data, length, reference.page()) == first_count);
    check(reference.bytes == first.bytes);

    if (size == 0) check(first_count == 0);
    delete[] data;
    return 0;
}
